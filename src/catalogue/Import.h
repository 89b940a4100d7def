#pragma once
#include <functional>
#include <string>

#include "BookTable.h"
#include "CatalogueView.h"

// Fetches a URL as GBK text; "" when nothing could be read.
using TFetchText = std::function<std::string(const std::string& url)>;

// The address of the version file that names the catalogue's part files.
std::string VersionFileUrl(const std::string& catalogueHost);

// Fetches the service's catalogue into the table, from record 1 on, cleaning
// and listing each book as it is stored, up to MaxBooks. Returns true at the
// normal end ("读取完成"), false at a failure exit, which leaves its text in
// status panel 2 and the books stored so far in the table and the list. The
// row count and the total are the caller's.
bool ImportCatalogue(TBookTable& books, TCatalogueView& view, const std::string& catalogueHost,
                     const TFetchText& fetchText);
