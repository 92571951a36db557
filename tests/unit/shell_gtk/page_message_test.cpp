#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "shell/gtk/page_message.hpp"
#include "shell_core/bridge_decision_table.hpp"
#include "shell_gtk/js_context.hpp"

namespace vane {
namespace {

// The decision table over the engine's value of the message, made from its literal in a context
// of its own, as the page's script makes it.
struct PageView {
    static DecidedMessage decide(const Sent& sent, std::string_view key, const PageContext& page,
                                 const CommandAuthority& authority) {
        static const test::JsContext context;
        const GObjectPtr<JSCValue> value = context.evaluate("(" + sent.literal() + ")");
        return decideMessage(PageMessage(value.get()), key, page, authority);
    }
};
INSTANTIATE_TYPED_TEST_SUITE_P(PageMessage, BridgeAnswers, PageView);

}  // namespace
}  // namespace vane
