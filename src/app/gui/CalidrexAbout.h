#pragma once
// The About box: name, version and file version of the program, the flame
// animation, and the button that loads the example job. A child window of the
// main window; its one instance lives in AboutBox (FormInstances.h).

#include "app/Version.h"

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
class TFlameAnimation;
class TLabel3D;

// The file version of the program: major, minor, release and build.
inline const QString ProgramFileVersion = QString::fromLatin1(ProgramFileVersionText);
// The example job in the example folder.
inline const QString ExampleJobFileName = QStringLiteral("Example.Calidrex");

class TAboutBox : public QWidget {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

    void SpeedButton1Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void Timer1Timer();

    QFrame* Panel1;
    QLabel* ProgramIcon;
    TLabel3D* Label3D1;
    QLabel* Version;
    QLabel* Label8;
    QLabel* Label2;
    QLabel* Copyright;
    QToolButton* SpeedButton1;
    TFlameAnimation* Image2;
    QPushButton* BitBtn2;
    QLabel* Label1;
    QLabel* Image1;
    QPushButton* BitBtn1;
    QTimer* Timer1;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate();
    // The box's texts in the program's language (again after a switch).
    void RetranslateTexts();
    void FormActivate();
    bool fFramed = false;
};

// The Help menu's About command: closes an open About box and opens a new one.
void About1Click();
