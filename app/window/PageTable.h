#pragma once
// The notebook's pages, one row a view: the view and the dialog templates of the pages
// it owns, in the order the pages are made. A new page is a view class and one row
// here (and its template in Varnokel.rc).
#include <memory>
#include <vector>

#include "PageView.h"

struct TPageRow {
  std::unique_ptr<TPageView> (*Make)(TPageHost& Host);
  std::vector<int> Pages;
};

const std::vector<TPageRow>& PageTable();
