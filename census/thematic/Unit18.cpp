/*
 * Builds the window's nine numbered edits and hands them out by number through Bound.
 */
#include "thematic/Unit18.h"

#include "shell/FormSupport.h"

namespace census {

TForm18* Form18 = nullptr;

TForm18::TForm18(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form18");
    vcl::TEdit** edits[] = {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6, &Edit7, &Edit8, &Edit9};
    // Two columns fill row by row: Edit1 at (40, 30), Edit2 at (130, 30), Edit9 at (40, 134).
    for (int i = 0; i < 9; ++i) {
        *edits[i] = makeEdit(this, this, QStringLiteral("Edit%1").arg(i + 1), true);
        (*edits[i])->SetBounds(40 + (i % 2) * 90, 30 + (i / 2) * 26, 80, 21);
    }
}

vcl::TEdit* TForm18::Bound(int n) const
{
    // `n` must be 1 to 9; it is not checked.
    vcl::TEdit* const edits[] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9};
    return edits[n - 1];
}

}  // namespace census
