#pragma once
// The numbered messages of the program. The numbers are fixed: every library
// uses them as they stand. Each entry notes what wParam and lParam carry and how
// the message travels: "broadcast" walks every registered window in join order
// (QV_cUserDB::QVMessage), "sent" calls one window and waits, "posted" queues it.
// Pointers in a broadcast or a sent message stay owned by the sender and are
// valid only during the call, unless the entry says otherwise.
#include <QPoint>
#include <QSize>
#include <QString>
#include <cstdint>

#include "qv_types.h"

struct QV_SDVR_REPORT;

enum QV_MESSAGE : UINT {
  // the splitter of the side panel was dragged; sent as WM_NOTIFY to the splitter's parent. wParam: control id of the splitter (1002). lParam: QV_sSplitterNotify*. sent.
  UM_SPLITTER_MOVED = 1124,
  // side-panel tab changed. wParam: tab index (0 Connect, 1 Live, 2 Search). lParam: 0. broadcast.
  UM_TAB_CHANGED = 7778,
  // a group or DVR was selected in the site tree. wParam: group index. lParam: DVR index in the group, -1 = the group row. broadcast.
  UM_SELECT_DVR = 7779,
  // mouse wheel over the side panel; broadcast by the control panel's exported WheelEvent, which the system itself does not call. wParam: wheel delta (short; < 0 = down). lParam: QPoint* cursor position (screen). broadcast.
  UM_MOUSE_WHEEL = 7780,
  // Play (search page) / Connect live (live page); each page acts only when visible. wParam: 7781. lParam: 0. broadcast.
  UM_BTN_START = 7781,
  // Stop playback (search page) / Disconnect live (live page). wParam: 7782. lParam: 0. broadcast.
  UM_BTN_STOP = 7782,
  // volume down (the live page changes the shared volume for both pages). wParam: 7783. lParam: 0. broadcast.
  UM_BTN_VOLUME_DOWN = 7783,
  // volume up. wParam: 7784. lParam: 0. broadcast.
  UM_BTN_VOLUME_UP = 7784,
  // numbers of a 4-channel button row; a bitmap button with one of these numbers toggles its bound flag; no control of the system is given these numbers, so nothing sends them. wParam: the message's own number. lParam: 0. broadcast.
  UM_BTN_CH_1 = 7785,
  UM_BTN_CH_2 = 7786,
  UM_BTN_CH_3 = 7787,
  UM_BTN_CH_4 = 7788,
  // numbers of a 4-channel echo (audio) button row; no control is given them and no window handles them. wParam: the message's own number. lParam: 0. broadcast.
  UM_BTN_ECHO_1 = 7789,
  UM_BTN_ECHO_2 = 7790,
  UM_BTN_ECHO_3 = 7791,
  UM_BTN_ECHO_4 = 7792,
  // left button of the Zoom frame of the PTZ pad (DVR command -o 10). wParam: 7795. lParam: 0. broadcast.
  UM_BTN_ZOOM_MINUS = 7795,
  // right button of the Zoom frame of the PTZ pad (DVR command -o 9). wParam: 7796. lParam: 0. broadcast.
  UM_BTN_ZOOM_PLUS = 7796,
  // left button of the Focus frame of the PTZ pad (DVR command -o 11). wParam: 7797. lParam: 0. broadcast.
  UM_BTN_FOCUS_MINUS = 7797,
  // right button of the Focus frame of the PTZ pad (DVR command -o 12). wParam: 7798. lParam: 0. broadcast.
  UM_BTN_FOCUS_PLUS = 7798,
  // handled by the site tree, never sent. wParam: –. lParam: –. not sent.
  UM_TREE_NOOP_1 = 7803,
  // handled by the site tree, never sent. wParam: –. lParam: –. not sent.
  UM_TREE_NOOP_2 = 7804,
  // a DVR report arrived whose event masks differ from the DVR's last ones. wParam: QV_cUserInfo* of the DVR. lParam: const QV_sReportChange* (the parsed report record and the DVR's masks before it); valid only during the broadcast. broadcast.
  UM_REPORT_CHANGED = 7808,
  // search data for the channel player (a class the program never creates). wParam: length. lParam: buffer. not sent.
  UM_PLAYER_SEARCH_DATA = 7809,
  // a live or playback stream of a DVR starts: create its video windows. wParam: DVR id (live) or id+128 (playback); 0 with l = 0. lParam: QV_cUserInfo*, 0 = nothing to add. broadcast.
  UM_ADD_DVR_WINDOWS = 7810,
  // connection status of a DVR changed. wParam: DVR id. lParam: the new status. broadcast.
  UM_DVR_STATUS = 7813,
  // player window moved. wParam: x. lParam: y. sent.
  UM_PLAYER_MOVED = 7814,
  // the grid view was resized; the map viewer follows. wParam: size type (SIZE_*). lParam: QSize*. sent.
  UM_VIEW_RESIZED = 7815,
  // a video window returns from pop-up or group view to its place. wParam: MessageWindow* of the video window coming back. lParam: 0. sent.
  UM_RETURN_WINDOW = 7817,
  // double click on a map element's player button; nothing handles it. wParam: group index (map) / cell (grid). lParam: element index / 0. broadcast.
  UM_OPEN_CELL = 7818,
  // screen division picked in the lattice pop-up. wParam: layout kind (1, 2). lParam: QPoint* {columns, rows}. broadcast.
  UM_SET_LAYOUT = 7819,
  // layout of the channel grid changed (a class the program never creates). wParam: 0. lParam: 0. broadcast.
  UM_GRID_CHANGED = 7820,
  // map check box toggled. wParam: 1 = show the map viewer, 0 = hide. lParam: 0. sent.
  UM_MAP_MODE = 7821,
  // the selection header tells the map which DVR or group is selected. wParam: QV_cUserInfo* of the selected DVR (0 for a group). lParam: group index. broadcast.
  UM_SELECTION_INFO = 7822,
  // ask the database for the map elements. wParam: QV_cUserInfo* or 0. lParam: group index, -1 with w = 0. broadcast.
  UM_GET_MAP_INFO = 7823,
  // answer to UM_GET_MAP_INFO with wParam 0 and lParam -1. wParam: pointer to QV_cUserDB's array of QV_cMapElement*. lParam: 0. broadcast.
  UM_MAP_ELEMENTS = 7824,
  // open the group or DVR a map element names. wParam: group index. lParam: DVR index in the group, -1 = the group. broadcast.
  UM_OPEN_OBJECT = 7825,
  // map edit mode hides or shows the grid windows of the map's DVR. wParam: DVR id. lParam: show command: 0 hide, 5 show. broadcast.
  UM_SHOW_DVR_WINDOWS = 7826,
  // open a configuration pop-up. wParam: pop-up kind: 1/6 user configuration, 2/4 group configuration, 3/5 DVR configuration, 10 create group, 20 create DVR. lParam: kind parameter: 64 (kinds 1, 6), group index, or pointer to a string (a group name or a DVR's key str_nID). sent to the main window by the map viewer and the control panel; broadcast by the data facade (kinds 10, 20).
  UM_SHOW_POPUP = 7827,
  // pop-up fills itself before it is shown. wParam: ShowWindow parameter. lParam: 0. sent.
  UM_POPUP_INIT = 7828,
  // context menu for a tree row. wParam: QPoint* {group, DVR or -1}. lParam: 0. sent.
  UM_TREE_MENU = 7829,
  // menu manager asks for the state that trims its items. wParam: QPoint* {group, DVR}. lParam: query: 2 = return the QV_cUserInfo* of that DVR, 5 = return non-zero when the group row is expanded. sent.
  UM_MENU_QUERY = 7830,
  // answer of the search queries "search -c -1 %d %d %d\n" (hours of a date and the days of its month) and "search -c -1 %d %d %d %d\n" (minutes of an hour). wParam: payload length of the reply (used when below 260). lParam: const QV_sSearchReply*: the site whose search connection received it, and the reply: 128-byte header and payload (32-byte availability bitmap at +128; 4-byte day-of-month mask at +160 when the payload length is 40). broadcast.
  UM_SEARCH_REPLY = 7831,
  // PTZ pad up-right (DVR command -o 6). wParam: 7832. lParam: 0. broadcast.
  UM_BTN_PTZ_UP_RIGHT = 7832,
  // PTZ pad right (DVR command -o 2). wParam: 7833. lParam: 0. broadcast.
  UM_BTN_PTZ_RIGHT = 7833,
  // PTZ pad down-right (DVR command -o 8). wParam: 7834. lParam: 0. broadcast.
  UM_BTN_PTZ_DOWN_RIGHT = 7834,
  // PTZ pad down (DVR command -o 4). wParam: 7835. lParam: 0. broadcast.
  UM_BTN_PTZ_DOWN = 7835,
  // PTZ pad down-left (DVR command -o 7). wParam: 7836. lParam: 0. broadcast.
  UM_BTN_PTZ_DOWN_LEFT = 7836,
  // PTZ pad left (DVR command -o 1). wParam: 7837. lParam: 0. broadcast.
  UM_BTN_PTZ_LEFT = 7837,
  // PTZ pad up-left (DVR command -o 5). wParam: 7838. lParam: 0. broadcast.
  UM_BTN_PTZ_UP_LEFT = 7838,
  // PTZ pad up (DVR command -o 3). wParam: 7839. lParam: 0. broadcast.
  UM_BTN_PTZ_UP = 7839,
  // map viewer announces its target; nothing handles it. wParam: element array pointer or 0. lParam: DVR id or 0. broadcast.
  UM_MAP_TARGET = 7857,
  // background image of a map changed. wParam: 0. lParam: QString* new background image path. broadcast.
  UM_BG_IMAGE_CHANGED = 7858,
  // status picture of a group element: the answer is the number of connected DVRs of the group. wParam: QString* group name of the element. lParam: group index. sent.
  UM_QUERY_GROUP_ONLINE = 7859,
  // status picture of a DVR element on a group map: the answer is the site-tree picture index of the DVR (GetInfoCount). wParam: element name string (not read). lParam: int[2] {group, DVR}. sent.
  UM_QUERY_DVR_ICON = 7860,
  // show the big name tag (a class the program never creates). wParam: three QStrings (name tag lines). lParam: 0. broadcast.
  UM_SHOW_NAME_TAG = 7861,
  // hide the name tag (a class the program never creates). wParam: 0. lParam: 0. broadcast.
  UM_HIDE_NAME_TAG = 7862,
  // repaint the channel grid (a class the program never creates). wParam: 0. lParam: 0. broadcast.
  UM_GRID_REPAINT = 7863,
  // playback of a DVR stopped: remove its playback windows. wParam: QV_cUserInfo*. lParam: 0. broadcast.
  UM_PLAYBACK_STOPPED = 7864,
  // playback connection failed; the main frame passes it on to the search tab and sends UM_BUSY_END to the selection header; no window sends it to the main frame. wParam: QV_cUserInfo*. lParam: 0. sent.
  UM_PLAYBACK_FAILED = 7865,
  // first playback data arrived. wParam: QV_cUserInfo*. lParam: 0. sent.
  UM_PLAYBACK_DATA_STARTED = 7866,
  // show or clear a notice in the alarm strip. wParam: code: 0 clear, 10 playback connection failed, 11 search data saved, 21 sensor, 22 motion, 23 video loss. lParam: QString* text "%s - CH %d" for codes > 20; otherwise not read. broadcast.
  UM_ALARM_NOTICE = 7867,
  // a connection attempt or DVR query is under way. wParam: 0. lParam: 0. broadcast.
  UM_BUSY_BEGIN = 7868,
  // connection step finished or state changed. wParam: 0. lParam: 0. broadcast.
  UM_BUSY_END = 7869,
  // site-tree or map menu command on a group or DVR. wParam: menu command: 32789 New Group, 32790 Delete Group, 32803 New DVR, 32818 Delete DVR, 32792 Connect, 32795 Disconnect, 32801 Live Stop, 32802 Live Play. lParam: QPoint* {group, DVR or -1}. broadcast.
  UM_TREE_COMMAND = 7870,
  // the map asks a DVR's status; the answer is the status. wParam: group index. lParam: DVR index. sent.
  UM_QUERY_DVR_STATUS = 7871,
  // rename a group. wParam: QString* old group name. lParam: QString* new group name. broadcast.
  UM_RENAME_GROUP = 7872,
  // group or DVR data changed. wParam: 0. lParam: 0. broadcast.
  UM_DB_CHANGED = 7873,
  // disconnect a DVR before its entry is edited; the data facade ends the connection of the site with that key and marks its live connection closed. wParam: not read. lParam: QString* the DVR's key (str_nID). broadcast.
  UM_DISCONNECT_BY_KEY = 7874,
  // store an edited DVR entry. wParam: QString* the DVR's key (str_nID). lParam: QString[7]: name, address, port, user ID, password, model name, "1" when automatic connection is ticked. broadcast.
  UM_CHANGE_DVR = 7875,
  // create a DVR entry. wParam: QString[10] of the create-DVR pop-up: [0] background picture path, [1] group name, [2] DVR name, [3] address, [4] port, [5] user ID, [6] password, [7] group index "%d", [8] model name, [9] "1" when automatic connection is ticked, else empty. lParam: 0. broadcast.
  UM_CREATE_DVR = 7879,
  // groups or DVR entries were added or deleted; the site tree rebuilds. wParam: 0. lParam: 0. broadcast.
  UM_SITES_CHANGED = 7880,
  // handled by the main frame (refresh of the selection header), never sent. wParam: –. lParam: –. not sent.
  UM_REFRESH_HEADER_1 = 7881,
  // handled by the main frame (refresh of the selection header), never sent. wParam: –. lParam: –. not sent.
  UM_REFRESH_HEADER_2 = 7882,
  // status line for a DVR. wParam: QString* DVR name. lParam: QString* text (translated, except "Refuse command [0x02]"). broadcast.
  UM_STATUS_TEXT = 7883,
  // open the event manager on a tab. wParam: tab: 0 DVR Comment, 1 Search Event log. lParam: 0. sent.
  UM_OPEN_EVENT_MANAGER = 7884,
  // show one event in the 16 x 5 event grid. wParam: QString* DVR name (0 or empty = clear). lParam: heap copy of the 40-byte event record; the receiver keeps it and frees the previous one. sent.
  UM_SHOW_EVENT = 7885,
  // channel grid (a class the program never creates): player clicked. wParam: cell order. lParam: QPoint* {id, sub id + 1}. broadcast.
  UM_PLAYER_SELECTED = 7886,
  // channel grid (a class the program never creates): clear the group. wParam: 0. lParam: 0. broadcast.
  UM_CLEAR_GROUP = 7887,
  // channel grid (a class the program never creates): swap two players. wParam: 0. lParam: 0. broadcast.
  UM_SWAP_PLAYERS = 7888,
  // show selected windows maximized as a group, or close that view. wParam: 0 = show the Ctrl-selected group, 1 = close the group view. lParam: 0. sent.
  UM_SHOW_GROUP = 7889,
  // close the group view. wParam: 0. lParam: 0. posted.
  UM_GROUP_RETURN = 7890,
  // PTZ target camera changed. wParam: camera index for PTZ (-1 = none); with l != 0 the DVR index to select. lParam: 0, or non-zero = also select that DVR in the tree. broadcast.
  UM_PTZ_TARGET = 7892,
  // mouse released on an image button. wParam: 0. lParam: 0. broadcast.
  UM_BUTTON_RELEASED = 7893,
  // audio of one frame for the audio window. wParam: QV_sAudioData*. lParam: IMA ADPCM audio bytes. sent.
  UM_AUDIO_DATA = 7894,
  // audio channel chosen (order matters: database before audio window). wParam: QV_cUserInfo*. lParam: QPoint* {mode 0 live / 1 playback, channel 0-15}. broadcast.
  UM_SELECT_AUDIO = 7896,
  // toggle the audio-channel pop-up. wParam: QV_cUserInfo* of the selected DVR. lParam: mode: 0 live, 1 playback. sent.
  UM_AUDIO_POPUP = 7899,
  // search data saved; the main frame passes it on to the alarm strip with wParam 11; no window sends it to the main frame. wParam: code (11). lParam: 0. sent.
  UM_SAVE_COMPLETE_NOTICE = 7900,
  // audio button of the live and search pages. wParam: 7917. lParam: 0. broadcast.
  UM_BTN_AUDIO = 7917,
  // channel buttons 1 to 16 of the 16-channel panel. wParam: the message's own number. lParam: 0. broadcast.
  UM_BTN_CHANNEL_01 = 7918,
  UM_BTN_CHANNEL_02 = 7919,
  UM_BTN_CHANNEL_03 = 7920,
  UM_BTN_CHANNEL_04 = 7921,
  UM_BTN_CHANNEL_05 = 7922,
  UM_BTN_CHANNEL_06 = 7923,
  UM_BTN_CHANNEL_07 = 7924,
  UM_BTN_CHANNEL_08 = 7925,
  UM_BTN_CHANNEL_09 = 7926,
  UM_BTN_CHANNEL_10 = 7927,
  UM_BTN_CHANNEL_11 = 7928,
  UM_BTN_CHANNEL_12 = 7929,
  UM_BTN_CHANNEL_13 = 7930,
  UM_BTN_CHANNEL_14 = 7931,
  UM_BTN_CHANNEL_15 = 7932,
  UM_BTN_CHANNEL_16 = 7933,
  // audio channel buttons 1 to 16 of the audio-channel pop-up. wParam: the message's own number. lParam: 0. broadcast.
  UM_BTN_AUDIO_CH_01 = 7938,
  UM_BTN_AUDIO_CH_02 = 7939,
  UM_BTN_AUDIO_CH_03 = 7940,
  UM_BTN_AUDIO_CH_04 = 7941,
  UM_BTN_AUDIO_CH_05 = 7942,
  UM_BTN_AUDIO_CH_06 = 7943,
  UM_BTN_AUDIO_CH_07 = 7944,
  UM_BTN_AUDIO_CH_08 = 7945,
  UM_BTN_AUDIO_CH_09 = 7946,
  UM_BTN_AUDIO_CH_10 = 7947,
  UM_BTN_AUDIO_CH_11 = 7948,
  UM_BTN_AUDIO_CH_12 = 7949,
  UM_BTN_AUDIO_CH_13 = 7950,
  UM_BTN_AUDIO_CH_14 = 7951,
  UM_BTN_AUDIO_CH_15 = 7952,
  UM_BTN_AUDIO_CH_16 = 7953,
  // first number of the image-button range whose face the owner keeps; no control of the system is given it. wParam: 7957. lParam: 0. broadcast.
  UM_BTN_SAVE_MODE_1 = 7957,
  // no control of the system is given it. wParam: 7958. lParam: 0. broadcast.
  UM_BTN_SAVE_MODE_2 = 7958,
  // no control of the system is given it. wParam: 7959. lParam: 0. broadcast.
  UM_BTN_SAVE_MODE_3 = 7959,
  // channel grid (a class the program never creates) asks a DVR index. wParam: DVR id. lParam: 0. sent.
  UM_GET_REAL_DVR = 7962,
  // close the local-file player. wParam: 0. lParam: 0. sent.
  UM_CLOSE_VIDEO = 7978,
  // resize the video window. wParam: client width. lParam: client height. sent.
  UM_VIDEO_RESIZE = 8080,
  // a video window got the focus. wParam: MessageWindow* selected video window. lParam: QPoint* {window id (DVR id, +128 playback), sub id (channel)}. broadcast.
  UM_FOCUS_CHANNEL = 8084,
  // video window loses the selection. wParam: 0. lParam: 0. posted.
  UM_VIDEO_UNSELECT = 8085,
  // group number of a video window. wParam: position in the Ctrl group (1-16), 0 = none. lParam: 0. posted.
  UM_VIDEO_GROUP_NUMBER = 8086,
  // posted, never handled. wParam: 0. lParam: 0. posted.
  UM_VIDEO_UNSELECT_2 = 8087,
  // one live frame. wParam: QV_SGOP_HEADER* (heap, 32 bytes, +16 heap data buffer); ownership passes to the window. lParam: 0. sent.
  UM_LIVE_FRAME = 8088,
  // one playback frame. wParam: QV_SGOP_HEADER* (heap, as UM_LIVE_FRAME). lParam: 0. sent.
  UM_PLAYBACK_FRAME = 8089,
  // grid page up. wParam: 8090. lParam: 0. broadcast.
  UM_BTN_PAGE_UP = 8090,
  // grid page down. wParam: 8091. lParam: 0. broadcast.
  UM_BTN_PAGE_DOWN = 8091,
  // tool-bar button "Session". wParam: 8092. lParam: 0. broadcast.
  UM_BTN_SESSION = 8092,
  // tool-bar button "Setting-DVR": not broadcast on press; the button sends it to its parent (the tool-bar view) every 100 ms while its timer runs. wParam: 0. lParam: 0. sent.
  UM_BTN_SETTING_DVR = 8093,
  // tool-bar button "Mic". wParam: 8094. lParam: 0. broadcast.
  UM_BTN_MIC = 8094,
  // tool-bar button "Pop-up". wParam: 8095. lParam: 0. broadcast.
  UM_BTN_POPUP = 8095,
  // tool-bar button "Mute". wParam: 8096. lParam: 0. broadcast.
  UM_BTN_MUTE = 8096,
  // tool-bar button "Window cell". wParam: 8097. lParam: 0. broadcast.
  UM_BTN_WINDOW_CELL = 8097,
  // tool-bar button "User account". wParam: 8098. lParam: 0. broadcast.
  UM_BTN_USER_ACCOUNT = 8098,
  // playback pacing: the answer is the number of milliseconds to wait before the next playback second is requested. wParam: 0. lParam: 0. sent.
  UM_GET_PLAYBACK_DELAY = 8107,
  // handled by the main frame, never sent. wParam: –. lParam: –. not sent.
  UM_FOCUS_GRID = 8108,
  // right click on a row of the event-log list. wParam: QString* the row's column 8 (the site key str_nID). lParam: QString* the row's column 0 (time text). sent.
  UM_EVENT_LOG_MENU = 8109,
  // open the DVR remote-setting window. wParam: QV_cUserInfo*. lParam: 0. sent by the map viewer and the control panel, posted by the tool-bar view.
  UM_OPEN_DVR_SETTING = 8111,
  // menu trimming ("Setting DVR..." grayed): the answer is 1 when a DVR-setting window exists and is visible, else 0. wParam: 0. lParam: 0. sent.
  UM_QUERY_SETTING_OPEN = 8112,
  // setting pages ask which DVR they edit: the answer is its QV_cUserInfo*, null when none. wParam: 0. lParam: 0. sent.
  UM_GET_SETTING_DVR = 8113,
  // DVR of the open setting window changed state. wParam: 0. lParam: 0. posted.
  UM_DVR_STATE_NOTICE = 8114,
  // live snapshot behind the motion grid. wParam: request: MessageWindow* of the requesting page (0 = stop); reply: QImage* 353x238 snapshot (owned by the video window, replaced at the next capture). lParam: request: 1 start, 0 stop; reply: 0. posted (the stop request is sent).
  UM_SNAPSHOT = 8115,
  // handled by the main frame, never sent. wParam: –. lParam: –. not sent.
  UM_QUERY_CONTROL_BAR = 8116,
  // handled by the main frame, never sent. wParam: –. lParam: –. not sent.
  UM_QUERY_SOUND_STATE = 8118,
  // play back the event of the last-event slot. wParam: pointer to four 32-bit fields: QString* the event site's key (str_nID), QString* time text "%02d:%02d:%02d %02d.%02d.%04d" (seconds 0), the channel mask of the slot (Get_Event_ch), 0; valid during the call. lParam: 0. sent.
  UM_EVENT_PLAYBACK = 8119,
  // step through the event log from the alarm strip. wParam: 1 older, 2 newer. lParam: 0. sent.
  UM_EVENT_PAGE = 8120,
  // seek in a local file. wParam: trackbar position (frame index). lParam: 0. sent.
  UM_SEEK = 8121,
  // beep once for a shown alarm. wParam: 0. lParam: 0. broadcast.
  UM_ALARM_BEEP = 8132,
  // one channel of a playback sweep finished. wParam: pointer to the finished channel's playback-window slot (cleared). lParam: 0. broadcast.
  UM_PLAYBACK_CHANNEL_DONE = 8133,
  // user logged on or off. wParam: 1 logged on, 0 logged off. lParam: 0. broadcast.
  UM_LOGON_CHANGED = 8134,
  // an event's playback time (date, hour, minute) and channels were stored in a DVR; the search tab shows that date. wParam: QV_cUserInfo*. lParam: 0. broadcast.
  UM_PLAY_TIME_STORED = 8135,
  // select a video window. wParam: MessageWindow* video window to select, 0 = clear. lParam: 0. posted.
  UM_VIDEO_SELECT = 8278,
  // Ctrl+click group selection. wParam: MessageWindow* video window (Ctrl+click). lParam: 0. posted.
  UM_VIDEO_GROUP_TOGGLE = 8279,
  // local file indexed far enough to play. wParam: 0. lParam: 0. posted.
  UM_FILE_READY = 8280,
  // reply without payload. wParam: opcode (33 = invalid header or connection end). lParam: result byte (byte 8 of the header). sent.
  UM_DVR_ACK = 8282,
  // reply with payload. wParam: QByteArray* the payload (the window may move it out during the call). lParam: const QV_SPACKET_HEADER* the packet header, valid during the call. sent.
  UM_DVR_DATA = 8283,
  // upload one configuration section to the DVR. wParam: section buffer. lParam: QV_sDvrSection*. sent.
  UM_SEND_DVR_SECTION = 8284,
  // close the DVR-setting window. wParam: 0. lParam: 0. posted.
  UM_CLOSE_DVR_SETTING = 8285,
  // tool-bar button set-up. wParam: image base number (500 + 10*i). lParam: QString* button name (tooltip, translated). posted.
  UM_MENU_BUTTON_INIT = 8286,
  // control box: a button was clicked, or "Show Control Box" was chosen. wParam: the control-box button id (700 play, 705 pause, 710 close, 720 mute, 750 back, 755 forward), or for "Show Control Box" the MessageWindow* of the video window. lParam: the button state, or 0. posted.
  UM_CTRL_MENU = 8287,
  // local-file player command. wParam: button id (700, 705, 710, 720, 750, 755). lParam: button state. sent.
  UM_PLAYER_FUNCTION = 8288,
  // recording switched on or off. wParam: QV_cUserInfo*. lParam: 1 start, 0 stop recording. posted to the video windows; broadcast (0) when a recording failure switched the site's flag off, for the pages' Save boxes.
  UM_RECORD_FLAG = 8290,
  // posted to its owner window by the debug-dump class, which the program never creates; nothing handles it. wParam: 0. lParam: 0. posted.
  UM_DUMMY_DELETE = 20001,
};

// Parameter records of the messages that carry more than two values.

// UM_SPLITTER_MOVED lParam.
struct QV_sSplitterNotify {
  int code = UM_SPLITTER_MOVED;
  int distance = 0;  // pixels the splitter moved
};

// UM_REPORT_CHANGED lParam; valid during the broadcast. The masks the DVR
// held before the report travel with it, so handlers compare against them
// whatever the order in which the store keeps the new ones.
struct QV_sReportChange {
  const QV_SDVR_REPORT* report = nullptr;
  // alarm input, video loss, motion, alarm output, recording; -1 before the first report
  int previous[5] = {-1, -1, -1, -1, -1};
};

// UM_AUDIO_DATA wParam; lParam points to the IMA ADPCM bytes.
struct QV_sAudioData {
  int id = 0;       // DVR id, +128 for playback
  int channel = 0;
  int length = 0;   // audio bytes
  int reserved = 0;
  // When its first sample was taken, in std::chrono::steady_clock ticks (a
  // DVR sends its sound once a chunk is complete), and how long after that
  // it is to be heard: its picture's delay. moment 0: the sender cannot tell.
  std::int64_t moment = 0;
  std::int64_t delay = 0;
};

// UM_EVENT_PLAYBACK wParam; valid during the call.
struct QV_sEventPlayback {
  QString* key = nullptr;   // the event site's key (str_nID)
  QString* time = nullptr;  // "%02d:%02d:%02d %02d.%02d.%04d", seconds 0
  int channelMask = 0;
  int reserved = 0;
};

// UM_SEND_DVR_SECTION lParam; wParam points to the section bytes.
struct QV_sDvrSection {
  int size = 0;
  int opcode = 0;
};

class QV_cUserInfo;

// UM_SEARCH_REPLY lParam; valid during the broadcast. The reply names its
// sender, so it is kept only by the site that asked.
struct QV_sSearchReply {
  QV_cUserInfo* site = nullptr;         // whose search connection received it
  std::uint32_t length = 0;             // payload length (also the message's wParam)
  const std::uint8_t* bytes = nullptr;  // 128-byte reply header, then the payload
};
