#pragma once
// Binding a CWnd to a widget from framework code other than the window's own class
// (framework/ui only).
class CWnd;
class QWidget;

void AfxBindWindow(CWnd& wnd, QWidget* pWidget, CWnd* pParent);
