// The string table: UTF-8 texts by id, sorted by id; converted to code page 932 once, at load.
// Half-width katakana are part of the texts. "\n" separates a command's status-bar prompt from its
// tool tip, and the seven fields of the document string 128.
#include "res/Tables.h"

namespace res {
namespace {
// A command's entry has the id its menu item or button sends: 57600 shows the part before "\n" as
// prompt and "退室" as tool tip. In message texts "\n" is a plain line break, as in 32103. The
// document string 128 splits into "mirelo", "", "Mirelo", "", "", "Mirelo.Document" and "Mirelo
// Document"; an empty field keeps its "\n", or the later ones would move up. Placeholders such as
// %1 and %u have to survive a rewording. Ids have gaps, so an entry's position says nothing about
// its id, and a new entry belongs at its place in the order, with characters that code page 932
// has.
const afx::StringEntry kStrings[] = {
    {104, "Windows ｿｹｯﾄの初期化に失敗しました。"},                      // IDS_SOCKETS_INIT_FAILED
    {128, "mirelo\n\nMirelo\n\n\nMirelo.Document\nMirelo Document"},    // IDR_MAINFRAME
    {32100, "別のサーバーに接続しますか？"},                            // IDS_CONNECT_OTHER_SERVER
    {32101, "さんが退出しました。"},                                    // IDS_LEFT_ROOM
    {32102, "ネットワークに接続出来ません。"},                          // IDS_CANNOT_CONNECT
    {32103, "サーバーの反応がありません\nリトライしますか？"},          // IDS_NO_RESPONSE_RETRY
    {32104, "さん(♀)が入室しました。"},                                 // IDS_ENTERED_ROOM
    {32105, "相手側に切断されました。"},                                // IDS_DISCONNECTED
    {32106, "Closing connection"},                                      // IDS_CLOSING_CONNECTION
    {57344, "mirelo"},                                                  // AFX_IDS_APP_TITLE
    {57345, "接続中"},                                                  // AFX_IDS_IDLEMESSAGE
    {57600, "相手を変更するため退室します。\n退室"},                    // ID_FILE_NEW
    {57601, "既存のﾄﾞｷｭﾒﾝﾄを開く\n開く"},                               // ID_FILE_OPEN
    {57602, "作業中のﾄﾞｷｭﾒﾝﾄを閉じる\n閉じる"},                         // ID_FILE_CLOSE
    {57603, "作業中のﾄﾞｷｭﾒﾝﾄを上書きして保存\n上書き保存"},             // ID_FILE_SAVE
    {57604, "作業中のﾄﾞｷｭﾒﾝﾄに名前を付けて保存\n名前を付けて保存"},     // ID_FILE_SAVE_AS
    {57605, "印刷ｵﾌﾟｼｮﾝの変更\nﾍﾟｰｼﾞ設定"},                             // ID_FILE_PAGE_SETUP
    {57606, "ﾌﾟﾘﾝﾀおよび印刷ｵﾌﾟｼｮﾝの変更\n印刷設定"},                   // ID_FILE_PRINT_SETUP
    {57607, "作業中のﾄﾞｷｭﾒﾝﾄを印刷\n印刷"},                             // ID_FILE_PRINT
    {57609, "ﾍﾟｰｼﾞ全体を印刷時のｲﾒｰｼﾞで表示\n印刷ﾌﾟﾚﾋﾞｭｰ"},             // ID_FILE_PRINT_PREVIEW
    {57616, "このﾄﾞｷｭﾒﾝﾄを開く\n最近使ったﾌｧｲﾙ 1"},                     // ID_FILE_MRU_FILE1
    {57617, "このﾄﾞｷｭﾒﾝﾄを開く\n最近使ったﾌｧｲﾙ 2"},                     // ID_FILE_MRU_FILE2
    {57618, "このﾄﾞｷｭﾒﾝﾄを開く\n最近使ったﾌｧｲﾙ 3"},                     // ID_FILE_MRU_FILE3
    {57619, "このﾄﾞｷｭﾒﾝﾄを開く\n最近使ったﾌｧｲﾙ 4"},                     // ID_FILE_MRU_FILE4
    {57620, "このﾄﾞｷｭﾒﾝﾄを開く\n最近使ったﾌｧｲﾙ 5"},                     // ID_FILE_MRU_FILE5
    {57621, "このﾄﾞｷｭﾒﾝﾄを開く\n最近使ったﾌｧｲﾙ 6"},                     // ID_FILE_MRU_FILE6
    {57622, "このﾄﾞｷｭﾒﾝﾄを開く\n最近使ったﾌｧｲﾙ 7"},                     // ID_FILE_MRU_FILE7
    {57623, "このﾄﾞｷｭﾒﾝﾄを開く\n最近使ったﾌｧｲﾙ 8"},                     // ID_FILE_MRU_FILE8
    {57624, "このﾄﾞｷｭﾒﾝﾄを開く\n最近使ったﾌｧｲﾙ 9"},                     // ID_FILE_MRU_FILE9
    {57625, "このﾄﾞｷｭﾒﾝﾄを開く\n最近使ったﾌｧｲﾙ 10"},                    // ID_FILE_MRU_FILE10
    {57626, "このﾄﾞｷｭﾒﾝﾄを開く\n最近使ったﾌｧｲﾙ 11"},                    // ID_FILE_MRU_FILE11
    {57627, "このﾄﾞｷｭﾒﾝﾄを開く\n最近使ったﾌｧｲﾙ 12"},                    // ID_FILE_MRU_FILE12
    {57628, "このﾄﾞｷｭﾒﾝﾄを開く\n最近使ったﾌｧｲﾙ 13"},                    // ID_FILE_MRU_FILE13
    {57629, "このﾄﾞｷｭﾒﾝﾄを開く\n最近使ったﾌｧｲﾙ 14"},                    // ID_FILE_MRU_FILE14
    {57630, "このﾄﾞｷｭﾒﾝﾄを開く\n最近使ったﾌｧｲﾙ 15"},                    // ID_FILE_MRU_FILE15
    {57631, "このﾄﾞｷｭﾒﾝﾄを開く\n最近使ったﾌｧｲﾙ 16"},                    // ID_FILE_MRU_FILE16
    {57632, "選択範囲を消去\n消去"},                                    // ID_EDIT_CLEAR
    {57633, "すべて消去\nすべて消去"},                                  // ID_EDIT_CLEAR_ALL
    {57634, "選択範囲をｺﾋﾟｰしてｸﾘｯﾌﾟﾎﾞｰﾄﾞに保存\nｺﾋﾟｰ"},                // ID_EDIT_COPY
    {57635, "選択範囲を切り取ってｸﾘｯﾌﾟﾎﾞｰﾄﾞに保存\n切り取り"},          // ID_EDIT_CUT
    {57636, "指定した文字列の検索\n検索"},                              // ID_EDIT_FIND
    {57637, "ｸﾘｯﾌﾟﾎﾞｰﾄﾞの内容を貼り付け\n貼り付け"},                    // ID_EDIT_PASTE
    {57640, "直前に行った動作を繰り返す\n繰り返し"},                    // ID_EDIT_REPEAT
    {57641, "指定した文字列を他の文字列で置換\n置換"},                  // ID_EDIT_REPLACE
    {57642, "ﾄﾞｷｭﾒﾝﾄ全体を選択\nすべて選択"},                           // ID_EDIT_SELECT_ALL
    {57643, "直前に行った動作を元に戻す\n元に戻す"},                    // ID_EDIT_UNDO
    {57644, "直前に元に戻した動作をやり直す\nやり直し"},                // ID_EDIT_REDO
    {57653, "作業中のｳｨﾝﾄﾞｳを分割\n分割"},                              // ID_WINDOW_SPLIT
    {57664, "ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝそして著作権を表示\nﾊﾞｰｼﾞｮﾝ情報"},   // ID_APP_ABOUT
    {57665, "ｱﾌﾟﾘｹｰｼｮﾝを終了し、ﾌｧｲﾙの保存を指示\n終了"},               // ID_APP_EXIT
    {57680, "次のｳｨﾝﾄﾞｳ ﾍﾟｲﾝに切り替え\n次のﾍﾟｲﾝ"},                     // ID_NEXT_PANE
    {57681, "前のｳｨﾝﾄﾞｳ ﾍﾟｲﾝに切り替え\n前のﾍﾟｲﾝ"},                     // ID_PREV_PANE
    {59136, "EXT"},                                                     // ID_INDICATOR_EXT
    {59137, "CAP"},                                                     // ID_INDICATOR_CAPS
    {59138, "NUM"},                                                     // ID_INDICATOR_NUM
    {59139, "SCRL"},                                                    // ID_INDICATOR_SCRL
    {59140, "上書"},                                                    // ID_INDICATOR_OVR
    {59141, "記録"},                                                    // ID_INDICATOR_REC
    {59142, "ｶﾅ"},                                                      // ID_INDICATOR_KANA
    {59392, "ﾂｰﾙ ﾊﾞｰの表示/非表示\nﾂｰﾙ ﾊﾞｰの表示/非表示"},              // ID_VIEW_TOOLBAR
    {59393, "ｽﾃｰﾀｽ ﾊﾞｰの表示/非表示\nｽﾃｰﾀｽ ﾊﾞｰの表示/非表示"},          // ID_VIEW_STATUS_BAR
    {61184, "ｳｨﾝﾄﾞｳのｻｲｽﾞを変更\nｻｲｽﾞ変更"},                            // AFX_IDS_SCSIZE
    {61185, "ｳｨﾝﾄﾞｳの位置を変更\n移動"},                                // AFX_IDS_SCMOVE
    {61186, "ｳｨﾝﾄﾞｳをｱｲｺﾝ化\n最小化"},                                  // AFX_IDS_SCMINIMIZE
    {61187, "ｳｨﾝﾄﾞｳを最大表示\n最大化"},                                // AFX_IDS_SCMAXIMIZE
    {61188, "次のﾄﾞｷｭﾒﾝﾄ ｳｨﾝﾄﾞｳに切り替え\n次のｳｨﾝﾄﾞｳ"},                // AFX_IDS_SCNEXTWINDOW
    {61189, "前のﾄﾞｷｭﾒﾝﾄ ｳｨﾝﾄﾞｳに切り替え\n前のｳｨﾝﾄﾞｳ"},                // AFX_IDS_SCPREVWINDOW
    {61190, "作業中のｳｨﾝﾄﾞｳを閉じ、ﾄﾞｷｭﾒﾝﾄの保存を指示\n閉じる"},       // AFX_IDS_SCCLOSE
    {61202, "ｳｨﾝﾄﾞｳを通常のｻｲｽﾞに戻す\n元のｻｲｽﾞに戻す"},                // AFX_IDS_SCRESTORE
    {61203, "ﾀｽｸ一覧をｱｸﾃｨﾌﾞにする\nﾀｽｸ一覧"},                          // AFX_IDS_SCTASKLIST
    {61440, "開く"},                                                    // AFX_IDS_OPENFILE
    {61441, "名前を付けて保存"},                                        // AFX_IDS_SAVEFILE
    {61442, "すべてのﾌｧｲﾙ (*.*)"},                                      // AFX_IDS_ALLFILTER
    {61443, "Untitled"},                                                // AFX_IDS_UNTITLED
    {61445, "印刷ﾌﾟﾚﾋﾞｭｰを閉じる\nﾌﾟﾚﾋﾞｭｰの終了"},                      // AFX_IDS_PREVIEW_CLOSE
    {61457, "隠す(&H)"},                                                // AFX_IDS_HIDE
    {61472, "ｴﾗｰが発生しましたが、詳しい情報はありません。"},           // AFX_IDP_NO_ERROR_AVAILABLE
    {61473, "ｻﾎﾟｰﾄされていない操作が試みられました。"},                 // AFX_IDS_NOT_SUPPORTED_EXCEPTION
    {61474, "必要なﾘｿｰｽが利用できません。"},                            // AFX_IDS_RESOURCE_EXCEPTION
    {61475, "ﾒﾓﾘが不足しています。"},                                   // AFX_IDS_MEMORY_EXCEPTION
    {61476, "不明なｴﾗｰが発生しました。"},                               // AFX_IDS_USER_EXCEPTION
    {61504, "%1 上"},                                                   // AFX_IDS_PRINTONPORT
    {61505, "1 ﾍﾟｰｼﾞ(&O)"},                                             // AFX_IDS_ONEPAGE
    {61506, "2 ﾍﾟｰｼﾞ(&T)"},                                             // AFX_IDS_TWOPAGE
    {61507, "ﾍﾟｰｼﾞ %u"},                                                // AFX_IDS_PRINTPAGENUM
    {61508, "ﾍﾟｰｼﾞ %u\nﾍﾟｰｼﾞ %u-%u\n"},                                 // AFX_IDS_PREVIEWPAGEDESC
    {61509, "prn"},                                                     // AFX_IDS_PRINTDEFAULTEXT
    {61510, "Output.prn"},                                              // AFX_IDS_PRINTDEFAULT
    {61511, "ﾌﾟﾘﾝﾀ ﾌｧｲﾙ (*.prn)|*.prn|すべてのﾌｧｲﾙ (*.*)|*.*||"},       // AFX_IDS_PRINTFILTER
    {61512, "ﾌｧｲﾙへ出力"},                                              // AFX_IDS_PRINTCAPTION
    {61513, "%1 へ出力"},                                               // AFX_IDS_PRINTTOFILE
    {61696, "ﾌｧｲﾙ名が正しくありません。"},                              // AFX_IDP_INVALID_FILENAME
    {61697, "ﾄﾞｷｭﾒﾝﾄを開けませんでした。"},                             // AFX_IDP_FAILED_TO_OPEN_DOC
    {61698, "ﾄﾞｷｭﾒﾝﾄを保存できませんでした。"},                         // AFX_IDP_FAILED_TO_SAVE_DOC
    {61699, "%1 への変更を保存しますか?"},                              // AFX_IDP_ASK_TO_SAVE
    {61700, "空のﾄﾞｷｭﾒﾝﾄの作成に失敗しました。"},                       // AFX_IDP_FAILED_TO_CREATE_DOC
    {61701, "ﾌｧｲﾙが大きすぎて開けません。"},                            // AFX_IDP_FILE_TOO_LARGE
    {61702, "印刷を開始できませんでした。"},                            // AFX_IDP_FAILED_TO_START_PRINT
    {61703, "ﾍﾙﾌﾟを起動できませんでした。"},                            // AFX_IDP_FAILED_TO_LAUNCH_HELP
    {61704, "ｱﾌﾟﾘｹｰｼｮﾝの内部ｴﾗｰです。"},                                // AFX_IDP_INTERNAL_FAILURE
    {61705, "ｺﾏﾝﾄﾞを実行できませんでした。"},                           // AFX_IDP_COMMAND_FAILURE
    {61706, "操作を実行するためのﾒﾓﾘが不足しています。"},               // AFX_IDP_FAILED_MEMORY_ALLOC
    {61712, "整数を入力してください。"},                                // AFX_IDP_PARSE_INT
    {61713, "数値を入力してください。"},                                // AFX_IDP_PARSE_REAL
    {61714, "%1 から %2 迄の整数を入力してください。"},                 // AFX_IDP_PARSE_INT_RANGE
    {61715, "%1 から %2 迄の数値を入力してください。"},                 // AFX_IDP_PARSE_REAL_RANGE
    {61716, "%1 文字以内で入力してください。"},                         // AFX_IDP_PARSE_STRING_SIZE
    {61717, "ﾎﾞﾀﾝを選択してください。"},                                // AFX_IDP_PARSE_RADIO_BUTTON
    {61718, "0 から 255 迄の整数を入力してください。"},                 // AFX_IDP_PARSE_BYTE
    {61719, "正の整数を入力してください。"},                            // AFX_IDP_PARSE_UINT
    {61720, "日付または時刻を入力してください。"},                      // AFX_IDP_PARSE_DATETIME
    {61721, "通貨を入力してください。"},                                // AFX_IDP_PARSE_CURRENCY
    {61728, "ﾌｧｲﾙの形式が正しくないため開けません。"},                  // AFX_IDP_FAILED_INVALID_FORMAT
    {61729, "ﾌｧｲﾙが見つかりません。ﾊﾟｽとﾌｧｲﾙ名を確認してください。"},   // AFX_IDP_FAILED_INVALID_PATH
    {61730, "ﾃﾞｨｽｸがいっぱいです。"},                                   // AFX_IDP_FAILED_DISK_FULL
    {61731, "読み取りが許可されていないため、ﾌｧｲﾙを開けません。"},      // AFX_IDP_FAILED_ACCESS_READ
    {61732, "書き込みが許可されていないため、ﾌｧｲﾙを保存できません。"},  // AFX_IDP_FAILED_ACCESS_WRITE
    {61733, "ﾌｧｲﾙの読み込み中にｴﾗｰが発生しました。"},                   // AFX_IDP_FAILED_IO_ERROR_READ
    {61734, "ﾌｧｲﾙの書き込み中にｴﾗｰが発生しました。"},                   // AFX_IDP_FAILED_IO_ERROR_WRITE
    {61836, "このﾌﾟﾛﾊﾟﾃｨは書き込み専用です。"},                         // AFX_IDP_GET_NOT_SUPPORTED
    {61837, "このﾌﾟﾛﾊﾟﾃｨは読み取り専用です。"},                         // AFX_IDP_SET_NOT_SUPPORTED
    {61840, "ﾒｰﾙ ｼｽﾃﾑを読み込めません。"},                              // AFX_IDP_FAILED_MAPI_LOAD
    {61841, "ﾒｰﾙ ｼｽﾃﾑが正しくありません。"},                            // AFX_IDP_INVALID_MAPI_DLL
    {61842, "ﾒｰﾙを送信できませんでした。"},                             // AFX_IDP_FAILED_MAPI_SEND
    {61856, "ｴﾗｰは発生していません。"},                                 // AFX_IDP_FILE_NONE
    {61857, "%1 のｱｸｾｽ中に不明なｴﾗｰが発生しました。"},                  // AFX_IDP_FILE_GENERIC
    {61858, "%1 が見つかりません。"},                                   // AFX_IDP_FILE_NOT_FOUND
    {61859, "%1 のﾊﾟｽが正しくありません。"},                            // AFX_IDP_FILE_BAD_PATH
    {61860, "開いているﾌｧｲﾙが多すぎるため %1 を開けません。"},          // AFX_IDP_FILE_TOO_MANY_OPEN
    {61861, "%1 へのｱｸｾｽは拒否されました。"},                           // AFX_IDP_FILE_ACCESS_DENIED
    {61862, "%1 のﾌｧｲﾙ ﾊﾝﾄﾞﾙが正しくありません。"},                     // AFX_IDP_FILE_INVALID_FILE
    {61863, "%1 は作業中のﾃﾞｨﾚｸﾄﾘなので削除できません。"},              // AFX_IDP_FILE_REMOVE_CURRENT
    {61864, "ﾃﾞｨﾚｸﾄﾘがいっぱいのため %1 を作成できません。"},           // AFX_IDP_FILE_DIR_FULL
    {61865, "%1 のｼｰｸに失敗しました。"},                                // AFX_IDP_FILE_BAD_SEEK
    {61866, "%1 のｱｸｾｽ中にﾊｰﾄﾞｳｪｱ I/O ｴﾗｰが発生しました。"},            // AFX_IDP_FILE_HARD_IO
    {61867, "%1 のｱｸｾｽ中に共有違反が発生しました。"},                   // AFX_IDP_FILE_SHARING
    {61868, "%1 のｱｸｾｽ中にﾛｯｸ違反が発生しました。"},                    // AFX_IDP_FILE_LOCKING
    {61869, "%1 のｱｸｾｽ中にﾃﾞｨｽｸがいっぱいになりました。"},              // AFX_IDP_FILE_DISKFULL
    {61870, "%1 の終わりを越えてｱｸｾｽしようとしました。"},               // AFX_IDP_FILE_EOF
    {61872, "ｴﾗｰは発生していません。"},                                 // AFX_IDP_ARCH_NONE
    {61873, "%1 のｱｸｾｽ中に不明なｴﾗｰが発生しました。"},                  // AFX_IDP_ARCH_GENERIC
    {61874, "読み込み用の %1 に書き込もうとしました。"},                // AFX_IDP_ARCH_READONLY
    {61875, "%1 のﾌｧｲﾙの終わりです。"},                                 // AFX_IDP_ARCH_ENDOFFILE
    {61876, "書き込み用の %1 から読み込もうとしました。"},              // AFX_IDP_ARCH_WRITEONLY
    {61877, "%1 のﾃﾞｰﾀ形式が正しくありません。"},                       // AFX_IDP_ARCH_BADINDEX
    {61878, "%1 に予期しないｵﾌﾞｼﾞｪｸﾄがあります。"},                     // AFX_IDP_ARCH_BADCLASS
    {61879, "%1 のｵﾌﾞｼﾞｪｸﾄのｽｷｰﾏが正しくありません。"},                 // AFX_IDP_ARCH_BADSCHEMA
    {61888, "ﾋﾟｸｾﾙ"},                                                   // AFX_IDS_OCC_SCALEUNITS_PIXELS
};
}  // namespace

// Hands out the whole table rather than looking up one id, unlike the finders for the other
// resources. The length goes through pCount, which is written without a check and so must not be
// null. It is computed from the array's size, so entries can be added or removed without touching
// a count, and no end marker is needed: a reader must stop after that many entries.
const afx::StringEntry* StringTable(std::size_t* pCount) {
    *pCount = sizeof(kStrings) / sizeof(kStrings[0]);
    // The array is constant and static, so the pointer stays good for the whole run and nobody
    // frees it. The texts are still UTF-8 at this point; whoever shows them needs the converted
    // copies.
    return kStrings;
}
}  // namespace res
