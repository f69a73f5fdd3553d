#include "diagram/references.h"

#include "diagram/canvas.h"
#include "diagram/figure_clipboard.h"
#include "platform/dialogs.h"

namespace {

int Ask(const QString& text, MsgIcon icon, int buttons, int defaultButton) {
  MessageRequest request;
  request.text = text.toStdString();
  request.caption = ProgramTitle().toStdString();
  request.hasCaption = true;
  request.icon = icon;
  request.buttons = buttons;
  request.defaultButton = defaultButton;
  return Dialogs().showMessage(request);
}

}  // namespace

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
      Ask(QStringLiteral("The reference \"%1\" is not a web address (http or https) and is not opened.")
              .arg(reference),
          MsgIcon::Warning, MsgOk, MsgOk);
      continue;
    }
    if (Ask(QStringLiteral("Open the reference \"%1\" in the web browser?").arg(url.toString()),
            MsgIcon::Question, MsgYes | MsgNo, MsgNo) != MsgYes)
      continue;
    open(url);
    ++opened;
  }
  return opened;
}
