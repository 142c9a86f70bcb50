/*
 * Builds the About dialog: an icon, a title in a larger bold font, the version, and two clickable
 * links for the home page and the support mail, above a row holding "Visit Home Page" and "Close".
 * The links open through the desktop's URL handlers. "Close" is the default button and accepts the
 * dialog. The dialog is centred on the main monitor each time it is shown.
 */
#include "ui/mainwindow/AboutWindow.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/common/AppIdentity.h"
#include "ui/common/WindowServices.h"

namespace bv {

void OpenHomePage() {
  QDesktopServices::openUrl(QUrl(kHomePage));
}

TAboutWindow::TAboutWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TAboutWindow"));
  setWindowTitle(QStringLiteral("About"));

  auto* icon = new QLabel(this);
  icon->setPixmap(QIcon(QStringLiteral(":/icons/brisvane.svg")).pixmap(64, 64));
  auto* title = new QLabel(kAboutTitle, this);
  QFont big = title->font();
  // The title's point size is multiplied by 1.5, so 9 pt becomes 13.5 pt.
  big.setPointSizeF(big.pointSizeF() * 1.5);
  big.setBold(true);
  title->setFont(big);
  auto* version = new QLabel(kAboutVersion, this);
  auto link = [this](const QString& href, const QString& text) {
    auto* l =
        new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(href, text.toHtmlEscaped()), this);
    l->setTextFormat(Qt::RichText);
    l->setOpenExternalLinks(true);
    l->setTextInteractionFlags(Qt::TextBrowserInteraction);
    return l;
  };
  auto* site = link(kHomePage, kHomePageText);
  auto* mail = link(QStringLiteral("mailto:") + kSupportMail, kSupportMail);

  auto* visit = new QPushButton(QStringLiteral("Visit Home Page"), this);
  // Keeps this button from becoming the default when it has focus, so Enter still closes the
  // dialog.
  visit->setAutoDefault(false);
  connect(visit, &QPushButton::clicked, this, [] { OpenHomePage(); });
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  auto* text = new QVBoxLayout;
  text->addWidget(title);
  text->addWidget(version);
  text->addSpacing(12);
  text->addWidget(site);
  text->addWidget(mail);
  text->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addSpacing(12);
  top->addLayout(text, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(visit);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 18, 18, 14);
  layout->addLayout(top, 1);
  layout->addLayout(buttons);
  SetClientSize(this, 326, 259);
}

void TAboutWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Runs after the base show handling, so every showing, not only the first, places the dialog
  // again.
  CentreOnMainMonitor(this);
}

}  // namespace bv
