/*
 * Shows the IDD_ABOUTBOX dialog, with no control data to exchange.
 */
#include "ui/CVersionInfoDlg.h"

#include "res/Resource.h"

CVersionInfoDlg::CVersionInfoDlg() : CDialog(IDD_ABOUTBOX) {}

void CVersionInfoDlg::DoDataExchange(CDataExchange* /*pDX*/) {}
