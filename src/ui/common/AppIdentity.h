#pragma once

#include <QString>

namespace bv {

// The main window's caption and the application title.
inline const QString kAppCaption = QStringLiteral("Brisvane 2.7");
inline const QString kAboutTitle = QStringLiteral("Brisvane for Linux");
inline const QString kAboutVersion = QStringLiteral("Version 2.7");
// The maker's web site and support address, shown in the status bar and the About window.
inline const QString kHomePage = QStringLiteral("https://www.quillfen.example/brisvane/");
inline const QString kHomePageText = QStringLiteral("www.quillfen.example");
inline const QString kSupportMail = QStringLiteral("support@quillfen.example");

}  // namespace bv
