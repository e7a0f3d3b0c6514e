/*
 * Gives names to the ids by which the resource tables are searched and dialog controls are found.
 * Some tables write the plain number instead, such as 128 for IDR_MAINFRAME in the menus, icons
 * and tool bar.
 */
#pragma once
// The program's own resource ids.

constexpr unsigned IDR_MAINFRAME = 128;
constexpr unsigned IDD_ABOUTBOX = 100;
constexpr unsigned IDD_PARTNER_SEARCH = 130;

// The string table holds these ids as plain numbers with the name in a comment, so a value changed
// here has to be changed there by hand.
constexpr unsigned IDS_SOCKETS_INIT_FAILED = 104;
constexpr unsigned IDS_CONNECT_OTHER_SERVER = 32100;
constexpr unsigned IDS_LEFT_ROOM = 32101;
constexpr unsigned IDS_CANNOT_CONNECT = 32102;
constexpr unsigned IDS_NO_RESPONSE_RETRY = 32103;
constexpr unsigned IDS_ENTERED_ROOM = 32104;
constexpr unsigned IDS_DISCONNECTED = 32105;
constexpr unsigned IDS_CLOSING_CONNECTION = 32106;

// Control ids need to be unique only within their dialog. They are int, like the -1 that labels
// use in the same tables.
constexpr int IDC_HANDLE_NAME = 1000;
constexpr int IDC_CHANNEL_NO = 1001;
constexpr int IDC_SERVER_ADDR = 1002;
constexpr int IDC_SYS_LOG = 1004;
