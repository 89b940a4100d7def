#pragma once
#include "BookTable.h"

// Cleans the title and edition of record n in place: drops series names,
// puts "·" where a character GBK lacks arrived as "?", and gives the books of
// special schools their series as edition.
void NormaliseBook(TBookTable& books, int n);
