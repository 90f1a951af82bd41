// SPDX-License-Identifier: MIT

// Drives one of the program's modal dialogs from its own loop, as a person
// would: the loop calls the driver whenever it runs out of messages, and
// each call takes the next step, so that what one step clicks, types or
// posts has been handled when the next runs.  Message boxes, open-file
// dialogs and colour pickers that open meanwhile are answered as the test
// set up; one it did not expect fails the test.  Beside it, what a person
// does to a dialog's controls and reads from them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "signal/signal.h"
#include "win16/testing/win16test.h"
#include "win16/win16.h"

// The text of a dialog's control, up to 599 bytes.
inline std::string Text(HWND hDlg, int id)
{
    char text[600] = "";
    GetDlgItemText(hDlg, id, text, sizeof text);
    return text;
}

// A press of the left button in the middle of a control.
inline void ClickControl(HWND hDlg, int id)
{
    RECT r;
    ChildClientRect(hDlg, id, &r);
    win16test::Click(hDlg, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// A press on one of a scroll bar's square arrow buttons, at its ends.
inline void ClickBarArrow(HWND hDlg, int scrollId, bool right)
{
    RECT r;
    ChildClientRect(hDlg, scrollId, &r);
    int half = (r.bottom - r.top) / 2;
    int x = right ? r.right - 1 - half : r.left + half;
    win16test::Click(hDlg, x, r.top + half);
}

class DialogDriver {
public:
    using Step = std::function<void(HWND)>;

    // What becomes of a dialog still open when the steps are done.
    enum class Leftover {
        End,     // ended with 0: the steps should have closed it
        Cancel,  // sent Cancel, as a person leaving it would
    };

    explicit DialogDriver(Leftover leftover = Leftover::End)
        : leftover(leftover)
    {
    }

    // Runs opener, which opens the dialog (a runner, or DialogBox itself),
    // and takes the steps, the first once the dialog is up; returns what
    // opener returns.  Every colour picker answer has to be used.
    int Run(std::vector<Step> steps, const std::function<int()>& opener)
    {
        leftOpen = false;
        size_t picker = 0;
        pickerCalls.clear();
        win16test::SetModalHandler([&](const win16test::Modal& m) -> int {
            switch (m.kind) {
            case win16test::ModalKind::DialogBox: TakeStep(steps, m); return 0;
            case win16test::ModalKind::MessageBox:
                if (messageBoxAnswer == 0)
                    ADD_FAILURE() << "unexpected message box: " << m.text;
                return messageBoxAnswer ? messageBoxAnswer : IDCANCEL;
            case win16test::ModalKind::OpenFileName:
                if (m.idleCalls == 0 && fileDialog) {
                    fileDialog(m);
                } else {
                    ADD_FAILURE() << "the open-file dialog was not expected or not answered";
                    win16test::CancelCommonDialog();
                }
                return 0;
            case win16test::ModalKind::ChooseColor:
                if (m.idleCalls == 0)
                    pickerCalls.push_back(m);
                if (m.idleCalls == 0 && picker < pickers.size()) {
                    pickers[picker++]();
                } else {
                    ADD_FAILURE() << "the colour picker stays open";
                    win16test::CancelCommonDialog();
                }
                return 0;
            }
            return 0;
        });
        int result = opener();
        win16test::ResetModalHandler();
        EXPECT_EQ(picker, pickers.size()) << "colour pickers that never opened";
        return result;
    }

    // Whether the last run's dialog was still open after its steps.
    bool LeftOpen() const { return leftOpen; }

    int messageBoxAnswer = 0;                                 // IDOK ... for every message box; 0: none expected
    std::function<void(const win16test::Modal&)> fileDialog;  // answers the open-file dialog once it is up
    std::vector<std::function<void()>> pickers;               // answers to the colour pickers, in order
    std::vector<win16test::Modal> pickerCalls;                // the colour pickers as they opened

private:
    // A dialog that does not close within this many idle turns fails the
    // test and is ended with -2.
    static constexpr int Patience = 50;

    void TakeStep(std::vector<Step>& steps, const win16test::Modal& m)
    {
        size_t next = (size_t)m.idleCalls;
        if (m.idleCalls > Patience) {
            ADD_FAILURE() << "the dialog did not close";
            EndDialog(m.hwnd, -2);
        } else if (next < steps.size()) {
            steps[next](m.hwnd);
        } else if (leftover == Leftover::Cancel) {
            leftOpen = true;
            SendMessage(m.hwnd, WM_COMMAND, IDCANCEL, 0);
        } else {
            leftOpen = true;
            EndDialog(m.hwnd, 0);
        }
    }

    Leftover leftover;
    bool leftOpen = false;
};
