// The entry points that use the compiled-in constants. In a file of their own, so that a program
// that builds its context from other constants needs no compiledConstants().

#include <utility>

#include "context/app_context.hpp"

namespace quorvane {

AppContext buildAppContext(AssetTable table) {
    return buildAppContext(compiledConstants(), std::move(table));
}

AppContext runContextBuilder(AssetTable table) { return buildAppContext(std::move(table)); }

}  // namespace quorvane
