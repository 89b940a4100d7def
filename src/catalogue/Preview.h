#pragma once
// The one-image document that shows a page of a book in the browser.

#include <string>
#include <string_view>

// "1.jpg" for page 1, "%d.jpg" for the others.
std::string PageFileName(int page);

// An img element whose source is the book's preview folder followed by the
// page file, as tall as the view. GBK in, GBK out. The folder comes from the
// service, so it is escaped for the attribute: it can never add markup.
std::string PreviewFragment(std::string_view previewPath, std::string_view pageFile);
