#include "bde/session.h"

#include "bde/dataset.h"
#include "registry.h"

namespace bde {

void TSession::Close()
{
    // Copy: closing does not add or remove data sets, but stay safe.
    std::vector<TDataSet*> all = detail::dataSets();
    for (TDataSet* d : all)
        if (d->Active() && d->SessionName() == name_) d->Close();
}

} // namespace bde
