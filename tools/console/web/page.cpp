/*
 * Gives the built-in page's bytes as text, without copying them.
 */
#include "web/page.h"

#include "page_asset.h"

namespace pantrix::tool {

std::string_view PageHtml() {
    return {reinterpret_cast<const char*>(kPageHtml), sizeof(kPageHtml)};
}

}  // namespace pantrix::tool
