#include "ui/browser/SourceBrowser.h"

// A placeholder until the panel is built: it lists nothing.

namespace bv {

TSourceBrowser::TSourceBrowser(QWidget* parent) : QWidget(parent) {}
TSourceBrowser::~TSourceBrowser() = default;

QString TSourceBrowser::currentFolder() const { return QString(); }
void TSourceBrowser::setCurrentFolder(const QString&) {}
QStringList TSourceBrowser::selectedPaths() const { return {}; }
QStringList TSourceBrowser::listedPaths() const { return {}; }
QString TSourceBrowser::focusedPath() const { return QString(); }
int TSourceBrowser::selectionCount() const { return 0; }
bool TSourceBrowser::listHasFocus() const { return false; }
void TSourceBrowser::refresh() {}

}  // namespace bv
