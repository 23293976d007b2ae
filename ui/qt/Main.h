// The main window: four byte fields, the data-type list, the value field, Combine and Split.
#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace platform {
class Edit;
class StatusBar;
}  // namespace platform

class TForm1 : public QWidget {
    Q_OBJECT
public:
    TForm1();

    QPushButton* btnCombine;
    platform::Edit* edtByte3;
    platform::Edit* edtByte2;
    platform::Edit* edtByte1;
    platform::Edit* edtByte0;
    platform::Edit* edtResult;
    QComboBox* cb1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QPushButton* btnSplit;
    platform::StatusBar* sbInfo;

    void btnCombineClick(QObject* Sender);
    void FormCreate(QObject* Sender);
    void cb1Change(QObject* Sender);
    void btnSplitClick(QObject* Sender);
    void DisplayHint(QObject* Sender);
};

extern TForm1* Form1;
