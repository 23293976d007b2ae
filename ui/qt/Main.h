// The main window: four byte fields, the data-type list, the value field, Combine and Split.
#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class StatusBar;
}

class TForm1 : public QWidget {
    Q_OBJECT
public:
    TForm1();

    QPushButton* btnCombine;
    QLineEdit* edtByte3;
    QLineEdit* edtByte2;
    QLineEdit* edtByte1;
    QLineEdit* edtByte0;
    QLineEdit* edtResult;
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
