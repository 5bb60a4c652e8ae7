#ifndef BRIMVALE_APP_QT_LIST_CLIPBOARD_H_
#define BRIMVALE_APP_QT_LIST_CLIPBOARD_H_

// Getting results out of the window's lists: several entries can be selected, Ctrl+A selects all,
// Ctrl+C copies the selected entries, and the context menu copies the selection or the whole
// list. Entries are copied one per line, as shown (tabs kept, so that columns paste as columns).

#include <QString>

class QListWidget;

namespace brimvale {

// Sets up list: extended selection, the Copy, Copy All and Select All actions with their keys,
// and those actions as its context menu.
void EnableListCopy(QListWidget* list);

// The selected entries in list order, or every entry, one per line; an entry's own line breaks
// are kept as plain line breaks.
QString SelectedText(const QListWidget* list);
QString AllText(const QListWidget* list);

}  // namespace brimvale

#endif  // BRIMVALE_APP_QT_LIST_CLIPBOARD_H_
