// The main window: four byte fields, the data-type list, the value field, Combine and Split.
#pragma once

#include <windows.h>

#include "Form.h"

class TForm1 : public app::Form {
public:
    TForm1();

    HWND btnCombine;
    HWND edtByte3;
    HWND edtByte2;
    HWND edtByte1;
    HWND edtByte0;
    HWND edtResult;
    HWND cb1;
    HWND Label1;
    HWND Label2;
    HWND Label3;
    HWND Label4;
    HWND btnSplit;
    HWND sbInfo;

    void btnCombineClick(HWND Sender);
    void FormCreate(HWND Sender);
    void cb1Change(HWND Sender);
    void btnSplitClick(HWND Sender);
    void DisplayHint(HWND Sender);
};

extern TForm1* Form1;
