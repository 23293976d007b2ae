// The main window: four byte fields, the data-type list, the value field, Combine and Split.
#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace app {
class Edit;
class StatusBar;
}  // namespace app

class TForm1 : public QWidget {
    Q_OBJECT
public:
    TForm1();

    QPushButton* btnCombine;
    app::Edit* edtByte3;
    app::Edit* edtByte2;
    app::Edit* edtByte1;
    app::Edit* edtByte0;
    app::Edit* edtResult;
    QComboBox* cb1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QPushButton* btnSplit;
    app::StatusBar* sbInfo;

    void btnCombineClick(QObject* Sender);
    void FormCreate(QObject* Sender);
    void cb1Change(QObject* Sender);
    void btnSplitClick(QObject* Sender);
    void DisplayHint(QObject* Sender);
};

extern TForm1* Form1;
