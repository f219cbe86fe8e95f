#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "res/DialogTemplates.h"

// The Win32 front end's dialogs, built from the shared templates. The header names
// the system's handles by their structures, so that windows.h stays out of it.
struct HWND__;
using WindowHandle = HWND__*;

// Window styles of the two frames a dialog has.
enum class DialogFrame {
    Main,   // caption, system menu and minimise box
    Modal,  // caption and system menu
};

// The template as a DLGTEMPLATEEX in memory, in the language given: "MS Shell Dlg"
// 8 pt, the caption, the frame's styles and each control with its class, styles and
// rectangle in dialog units. Controls that take the focus come in template order,
// which is the tab order; each label comes just before the control it labels, where
// a screen reader looks for a control's name, and the group boxes last, under the
// rest.
std::vector<std::uint16_t> DialogTemplateMemory(const DialogTemplate& dialogTemplate, bool chinese,
                                                DialogFrame frame);

// A dialog of one template, in the language in use. Each subclass handles its
// messages in OnMessage; the base keeps the window handle and ends a modal run.
class Win32Dialog {
public:
    Win32Dialog(const DialogTemplate& dialogTemplate, DialogFrame frame);
    virtual ~Win32Dialog();
    Win32Dialog(const Win32Dialog&) = delete;
    Win32Dialog& operator=(const Win32Dialog&) = delete;

    // Runs the dialog modally over its owner; the result EndModal gave.
    std::intptr_t RunModal(WindowHandle owner);
    // Makes the dialog without running it (the main window); null when it fails.
    WindowHandle Create();

    WindowHandle Window() const { return m_window; }
    WindowHandle Control(int id) const;

    std::string Text(int id) const;
    void SetText(int id, const std::string& text);
    void Enable(int id, bool enable);
    bool IsChecked(int id) const;
    void SetChecked(int id, bool checked);
    void AddItem(int id, const std::string& text);  // a combo box
    int Selection(int id) const;                    // -1 for none
    void SetSelection(int id, int index);
    void Focus(int id);
    // Whether the control of that id has the input focus.
    bool HasFocus(int id) const;
    // Widens a combo box until its widest item shows whole in the selection field, its
    // right edge no further than rightLimit dialog units from the dialog's left.
    void FitToItems(int id, int rightLimit);

protected:
    // WM_INITDIALOG; the window handle is set. True lets the system give the focus.
    virtual bool OnInitDialog() { return true; }
    // WM_COMMAND: a control's id and notification code.
    virtual void OnCommand(int /*id*/, int /*code*/) {}
    // Any message: its answer when handled, nothing for the default handling.
    virtual std::optional<std::intptr_t> OnMessage(unsigned /*message*/, std::uintptr_t /*wParam*/,
                                                   std::intptr_t /*lParam*/) {
        return std::nullopt;
    }
    void EndModal(std::intptr_t result);

private:
    static std::intptr_t __stdcall Procedure(WindowHandle window, unsigned message,
                                             std::uintptr_t wParam, std::intptr_t lParam);

    std::vector<std::uint16_t> m_memory;
    WindowHandle m_window = nullptr;
};

// The program's icon (resource 109) for a window's caption and task bar entry.
void SetProgramIcon(WindowHandle window);

// UTF-8 text of a window.
std::string WindowText(WindowHandle window);
