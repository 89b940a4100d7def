#pragma once
// The one-image document that shows a page of a book in the browser.

#include <string>
#include <string_view>

// "1.jpg" for page 1, "%d.jpg" for the others.
std::string PageFileName(int page);

// The page number after a page button's step (+1 or -1). A step back stops
// at page 1 and leaves a number below 1, before any preview, as it is.
int SteppedPage(int page, int step);

// The page a page number shows: before any preview (0), the first.
int ShownPage(int page);

// An img element whose source is the book's preview folder followed by the
// page file, as tall as the view. GBK in, GBK out. The folder comes from the
// service, so it is escaped for the attribute: it can never add markup.
std::string PreviewFragment(std::string_view previewPath, std::string_view pageFile);
