// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QImage>

class QLabel;
class VersionResourceProvider;

// The about box: product name, version and notice, first from the program's
// constants and then, at each showing, from the program's version data.
//
// Choices of the about box:
// it opens in the middle of the screen. Its size is fixed but follows its
// layout at the platform's font (about 316 by 251 here) instead of a fixed
// 310 by 218 client area, so the wrapped notice and description are never
// cut off.
class TAboutBox : public QDialog {
    Q_OBJECT

public:
    static constexpr int PictureWidth = 240;
    static constexpr int PictureHeight = 180;

    // Without a provider the build's own version data answers.
    explicit TAboutBox(QWidget* parent = nullptr, const VersionResourceProvider* provider = nullptr);

    QLabel* ProductName() const { return m_productName; }
    QLabel* Version() const { return m_version; }
    QLabel* Copyright() const { return m_copyright; }
    QLabel* Comments() const { return m_comments; }

    // The program's picture, drawn once.
    static QImage ProgramPicture();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();

    const VersionResourceProvider& m_provider;
    QLabel* m_programIcon;
    QLabel* m_productName;
    QLabel* m_version;
    QLabel* m_copyright;
    QLabel* m_comments;
};
