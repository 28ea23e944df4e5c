// The report page's template, style and script, built into the toolkit from
// kit/src/report/ (page.html, page.css, page.js) by EmbedReportAssets.cmake.
#pragma once

namespace ebomkit {

extern const char kReportPageHtml[];
extern const char kReportPageCss[];
extern const char kReportPageJs[];

}  // namespace ebomkit
