// The PostgreSQL back end is not built yet: a dataset.pg is refused.
#include "qlwin/qlwin.h"
#include "qlwin/store.h"
#include "qlwin/store_backend.h"

int OpenPgBackend(const std::string& dir, std::unique_ptr<StoreBackend>*) {
  return StoreFail(kEngOwnText, dir + "dataset.pg: datasets on a PostgreSQL server cannot be opened yet.");
}
int CreatePgDataset(const std::string&, const void*, const std::string&) {
  return StoreFail(kEngOwnText, "Datasets on a PostgreSQL server cannot be created yet.");
}
