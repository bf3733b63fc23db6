// Shared pieces of the control tests: one shown frame with a panel per test,
// injected mouse and key events, and a recorder of the events a parent gets.
#pragma once

#include <gtest/gtest.h>

#include <vector>
#include <wx/frame.h>
#include <wx/panel.h>

#include "TestSupport.h"

struct RecordedEvent {
    wxEventType type;
    int id;
    int value;
    wxString text;
};

class KroGuiTest : public ::testing::Test {
protected:
    KroGuiTest() {
        m_frame = new wxFrame(nullptr, wxID_ANY, "kro", wxPoint(20, 20), wxSize(400, 300));
        m_panel = new wxPanel(m_frame, wxID_ANY);
        m_frame->Show();
        testsupport::PumpFor(30);
    }
    ~KroGuiTest() override {
        if (wxWindow* w = wxWindow::GetCapture()) w->ReleaseMouse();
        m_frame->Destroy();
        testsupport::PumpFor(10);
    }

    // Records events of a type that reach the panel.
    template <typename E>
    void Record(const wxEventTypeTag<E>& type) {
        m_panel->Bind(type, [this](E& e) {
            m_events.push_back({e.GetEventType(), e.GetId(), e.GetInt(), e.GetString()});
        });
    }

    static void Mouse(wxWindow* w, wxEventType type, int x, int y) {
        wxMouseEvent e(type);
        e.SetPosition(wxPoint(x, y));
        e.SetEventObject(w);
        e.SetId(w->GetId());
        e.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION;
        w->HandleWindowEvent(e);
    }
    static void Key(wxWindow* w, wxEventType type, int code, bool shift = false) {
        wxKeyEvent e(type);
        e.m_keyCode = code;
        e.SetShiftDown(shift);
        e.SetEventObject(w);
        e.SetId(w->GetId());
        w->HandleWindowEvent(e);
    }
    static void Click(wxWindow* w, int x, int y) {
        Mouse(w, wxEVT_LEFT_DOWN, x, y);
        Mouse(w, wxEVT_LEFT_UP, x, y);
    }

    wxFrame* m_frame;
    wxPanel* m_panel;
    std::vector<RecordedEvent> m_events;
};
