#pragma once
// A JavaScript context of the engine's own, without a display: what the GTK layer's tests
// evaluate scripts and build page values in.

#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include "shell/gtk/gobject_ptr.hpp"

namespace vane::test {

class JsContext {
public:
    JsContext() : context_(GObjectPtr<JSCContext>::adopt(jsc_context_new())) {}

    // The value of `code`; an exception that it throws fails the test and gives undefined.
    GObjectPtr<JSCValue> evaluate(std::string_view code) const {
        auto value = GObjectPtr<JSCValue>::adopt(
            jsc_context_evaluate(context_.get(), code.data(), static_cast<gssize>(code.size())));
        if (JSCException* exception = jsc_context_get_exception(context_.get())) {
            const GFreeText report(jsc_exception_report(exception));
            ADD_FAILURE() << report.get() << "in: " << code.substr(0, 300);
            jsc_context_clear_exception(context_.get());
        }
        return value;
    }
    // The value of `code` as a text (String(value)).
    std::string text(std::string_view code) const {
        const GFreeText text(jsc_value_to_string(evaluate(code).get()));
        return text ? text.get() : "";
    }

private:
    GObjectPtr<JSCContext> context_;
};

}  // namespace vane::test
