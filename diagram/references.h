#pragma once
// "Open reference": the web addresses stored in the selected figures' "Reference" open in the
// desktop's web browser, each after a question naming it. Only http and https addresses open;
// anything else (a local file, a script, another program's scheme) is refused with a message.

#include <QString>
#include <QUrl>
#include <functional>

class TglCanvas;

using UrlOpener = std::function<void(const QUrl&)>;

// The stored reference as a web address (its surrounding blanks and line ends dropped); an
// invalid URL when it is none.
QUrl WebAddressOf(const QString& reference);

// Goes through the selected figures in list order and offers to open each non-empty reference.
// Returns the number of addresses handed to the opener.
int OpenReferences(TglCanvas& canvas, const UrlOpener& open);
