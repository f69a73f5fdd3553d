#include "diagram/references.h"

#include "diagram/canvas.h"
#include "diagram/diagram_messages.h"
#include "diagram/figure_clipboard.h"
#include "platform/dialogs.h"

QUrl WebAddressOf(const QString& reference) {
  const QUrl url(reference.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    return {};
  return url;
}

int OpenReferences(TglCanvas& canvas, const UrlOpener& open) {
  int opened = 0;
  for (int i = 0; i < canvas.Figures().Count(); ++i) {
    const TglFigure* figure = canvas.Figures().GetItem(i);
    if (!figure->Selected) continue;
    const TxmlNode item = canvas.FigureItem(figure);
    if (item.IsNull()) continue;
    const QString reference = item.Element().firstChildElement(QStringLiteral("Reference")).text().trimmed();
    if (reference.isEmpty()) continue;
    const QUrl url = WebAddressOf(reference);
    if (!url.isValid()) {
      ShowMessage(QString(kReferenceNotWebAddressText).arg(reference).toStdString(),
                  ProgramTitle().toStdString().c_str(), MsgIcon::Warning);
      continue;
    }
    if (AskQuestion(QString(kOpenReferenceText).arg(url.toString()).toStdString(),
                    ProgramTitle().toStdString().c_str(), MsgIcon::Question) != MsgYes)
      continue;
    open(url);
    ++opened;
  }
  return opened;
}
