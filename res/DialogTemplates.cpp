/*
 * Holds the layout and the texts of five dialogs as constant data, with two helpers for reading
 * them. Each template function builds its table on the first call and then hands out a reference
 * to that same table, so callers share it and must not expect a copy of their own. RectIn picks a
 * control's place for the language, and AccessibleName turns the text of a label into a name for
 * the control its buddy field points to. Controls refer to each other by id, and an id counts only
 * within its own dialog: kSetButton is 1007 in one and 1 in another, which is why each function
 * opens just its own namespace.
 */
#include "res/DialogTemplates.h"

#include <string_view>

#include "res/ControlIds.h"

// Falls back to the common rectangle when the language is English or the control has no Chinese
// one, so a table gives chineseRect only where the two differ. The auto start box is 49 units wide
// in English and 64 in Chinese, while the unit box gets {101, 30, 30, 30} in both. A chineseRect
// replaces the whole rectangle, so it must repeat the values that stay the same.
DialogRect RectIn(const DialogControl& control, bool chinese) {
    return chinese && control.chineseRect ? *control.chineseRect : control.rect;
}

// Works on a view that is narrowed from both ends and copied once at the return. Only colons at
// the end go: "Tip:Double click" keeps the one inside it. An empty text, or one of nothing but
// colons and spaces, gives an empty name.
std::string AccessibleName(const std::string& labelText) {
    // Written as its three UTF-8 bytes, because the view is compared byte by byte and the
    // character does not fit in one char.
    static constexpr std::string_view kWideColon = "\xEF\xBC\x9A";  // U+FF1A
    std::string_view name = labelText;
    // Captures name by reference, since it has to narrow the view outside. It takes off the ASCII
    // space only, and on an empty view both loops end at once.
    auto trim = [&name] {
        while (name.starts_with(' ')) {
            name.remove_prefix(1);
        }
        while (name.ends_with(' ')) {
            name.remove_suffix(1);
        }
    };
    // Spaces after the colon have to go first, or the loop below would not see the colon at the
    // end: "Port: " would stay as it is but for its space.
    trim();
    // A loop, so that several colons in a row go, of either kind and in any order.
    while (name.ends_with(':') || name.ends_with(kWideColon)) {
        // The wide colon has to go as a whole, all three bytes; taking off one would leave a
        // broken UTF-8 sequence at the end of the name.
        name.remove_suffix(name.ends_with(':') ? 1 : kWideColon.size());
    }
    // Takes off the space that stood before the colon: "Port :" is "Port " after the loop and
    // "Port" here.
    trim();
    // The copy is needed because the view points into labelText, which may be a temporary of the
    // caller.
    return std::string(name);
}

// Dialog 104: the main window.
const DialogTemplate& MainWindowTemplate() {
    using namespace main_window;
    // The order of the entries is the tab order and not the order on screen: the mode box stands
    // beside the unit box but comes near the end. Moving an entry therefore changes how Tab
    // travels, while labels keep their control through buddy. The combo boxes' height of 30 is
    // that of the open list; closed, they take 13 units and end at 43, above the status line at
    // 48. The time and status lines have no label and so bring their own accessible names. The
    // clock warning has no text here and lies at 108 to 117, between the frame's end at 106 and
    // the window's at 120.
    static const DialogTemplate main{
        .englishCaption = "Lumochron-LAN",
        .chineseCaption = "Lumochron-网络版",
        .width = 197,
        .height = 120,
        .controls = {
            {.id = kIntervalEdit,
             .kind = ControlKind::Edit,
             .rect = {50, 30, 48, 13},
             .style = kDigitsOnly},
            {.id = kUnitBox, .kind = ControlKind::ComboBox, .rect = {101, 30, 30, 30}},
            {.id = kAutoCorrectButton,
             .kind = ControlKind::PushButton,
             .english = "Auto Correct",
             .chinese = "启用自动校时",
             .rect = {9, 68, 56, 19},
             .style = kDefaultButton},
            {.id = kTimingTestButton,
             .kind = ControlKind::PushButton,
             .english = "Timing Test",
             .chinese = "手动校时",
             .rect = {140, 67, 45, 17}},
            {.id = kCardListButton,
             .kind = ControlKind::PushButton,
             .english = "IP-Model Set",
             .chinese = "IP模式设置",
             .rect = {90, 86, 45, 17}},
            {.id = kFindCardButton,
             .kind = ControlKind::PushButton,
             .english = "Find Card",
             .chinese = "查找控制卡",
             .rect = {140, 86, 45, 17}},
            {.id = kAutoStartBox,
             .kind = ControlKind::CheckBox,
             .english = "Auto start",
             .chinese = "开机自动启动",
             .rect = {9, 94, 49, 10},
             .chineseRect = DialogRect{9, 94, 64, 10}},
            {.kind = ControlKind::GroupBox, .rect = {4, 4, 188, 102}, .name = "frame"},
            {.id = kTimeLine,
             .kind = ControlKind::Edit,
             .rect = {10, 11, 174, 14},
             .style = kReadOnly | kCentred,
             .englishName = "Current time",
             .chineseName = "当前时间"},
            {.kind = ControlKind::Label,
             .english = "Interval:",
             .chinese = "更新间隔：",
             .rect = {10, 31, 35, 8},
             .chineseRect = DialogRect{10, 31, 40, 8},
             .buddy = kIntervalEdit,
             .name = "label"},
            {.id = kStatusLine,
             .kind = ControlKind::Edit,
             .rect = {10, 48, 174, 14},
             .style = kReadOnly,
             .englishName = "Status",
             .chineseName = "状态"},
            {.id = kViewResultsButton,
             .kind = ControlKind::PushButton,
             .english = "View Results",
             .chinese = "查看结果",
             .rect = {90, 67, 45, 17}},
            {.id = kModeBox, .kind = ControlKind::ComboBox, .rect = {136, 30, 48, 30}},
            // Below the frame, a line of its own: the warning fits in neither language
            // beside the time line.
            {.id = kClockWarning, .kind = ControlKind::Label, .rect = {4, 108, 188, 9}},
        }};
    return main;
}

// Dialog 404: the card list.
const DialogTemplate& CardListTemplate() {
    using namespace card_list;
    // No control here has a Chinese rectangle, so a longer caption must fit the 42 units of its
    // button in both languages. The buttons end at 425, level with the frame's right edge, and the
    // list ends at 375, 8 units short of them. Tab goes from Delete to Modify and Close, then to
    // the list, and reaches Add last although it is the topmost button. The list has no label,
    // hence its own accessible names.
    static const DialogTemplate list{
        .englishCaption = "Card Parameters",
        .chineseCaption = "控制卡参数",
        .width = 432,
        .height = 198,
        .controls = {
            {.id = kDeleteButton,
             .kind = ControlKind::PushButton,
             .english = "Delete",
             .chinese = "删除卡",
             .rect = {383, 53, 42, 14}},
            {.id = kModifyButton,
             .kind = ControlKind::PushButton,
             .english = "Modify",
             .chinese = "修改",
             .rect = {383, 77, 42, 14}},
            {.id = kCloseButton,
             .kind = ControlKind::PushButton,
             .english = "Close",
             .chinese = "退出",
             .rect = {383, 168, 42, 14},
             .style = kDefaultButton},
            {.id = kCardList,
             .kind = ControlKind::List,
             .rect = {10, 8, 365, 176},
             .englishName = "Card list",
             .chineseName = "控制卡列表"},
            {.kind = ControlKind::GroupBox, .rect = {7, 0, 418, 189}, .name = "frame"},
            {.id = kAddButton,
             .kind = ControlKind::PushButton,
             .english = "Add",
             .chinese = "添加卡",
             .rect = {383, 30, 42, 14}},
        }};
    return list;
}

// Dialog 195: one card's communication settings.
const DialogTemplate& CardSettingsTemplate() {
    using namespace card_settings;
    // The model box moves with the language because its label does: the label ends at 49 in
    // English and 58 in Chinese, the box starts at 54 or 61. The communication label ends at 198
    // in both languages, 4 units before its box, and in English starts at 142, just past the model
    // box's end at 140; widening either one makes them overlap. The IP label has an id, unlike the
    // other labels here, and so needs no name. Neither button is the default one, so this template
    // gives Enter no button to press.
    static const DialogTemplate param{
        .englishCaption = "Communication Settings",
        .chineseCaption = "控制卡通讯设置",
        .width = 270,
        .height = 165,
        .controls = {
            {.id = kModelBox,
             .kind = ControlKind::ComboBox,
             .rect = {54, 17, 86, 125},
             .chineseRect = DialogRect{61, 17, 86, 125}},
            {.id = kCommunicationBox,
             .kind = ControlKind::ComboBox,
             .rect = {202, 17, 55, 165},
             .style = kDisabled},
            {.id = kInterfaceBox, .kind = ControlKind::ComboBox, .rect = {61, 61, 40, 92}},
            {.id = kNumberBox, .kind = ControlKind::ComboBox, .rect = {143, 60, 40, 93}},
            {.id = kBaudBox, .kind = ControlKind::ComboBox, .rect = {217, 61, 40, 95}},
            {.id = kPortEdit,
             .kind = ControlKind::Edit,
             .rect = {61, 111, 46, 14},
             .style = kDigitsOnly},
            {.id = kIpEdit, .kind = ControlKind::Edit, .rect = {162, 111, 95, 14}},
            {.id = kSetButton,
             .kind = ControlKind::PushButton,
             .english = "Set",
             .chinese = "确定",
             .rect = {51, 147, 50, 14}},
            {.id = kCancelButton,
             .kind = ControlKind::PushButton,
             .english = "Cancle",
             .chinese = "取消",
             .rect = {159, 147, 50, 14}},
            {.kind = ControlKind::GroupBox,
             .english = "Hardware Setup",
             .chinese = "硬件设置",
             .rect = {4, 4, 262, 35},
             .name = "groupHardware"},
            {.kind = ControlKind::GroupBox,
             .english = "Serial Port Setup",
             .chinese = "串口设置",
             .rect = {4, 44, 262, 43},
             .name = "groupSerial"},
            {.kind = ControlKind::Label,
             .english = "Interface:",
             .chinese = "串行接口:",
             .rect = {19, 63, 38, 8},
             .chineseRect = DialogRect{21, 64, 37, 8},
             .buddy = kInterfaceBox,
             .name = "labelInterface"},
            {.kind = ControlKind::Label,
             .english = "Number:",
             .chinese = "串口号:",
             .rect = {108, 64, 28, 8},
             .buddy = kNumberBox,
             .name = "labelNumber"},
            {.kind = ControlKind::Label,
             .english = "Baud:",
             .chinese = "波特率:",
             .rect = {192, 64, 20, 8},
             .chineseRect = DialogRect{185, 64, 28, 8},
             .buddy = kBaudBox,
             .name = "labelBaud"},
            {.kind = ControlKind::GroupBox,
             .english = "Network Set",
             .chinese = "网络设置",
             .rect = {4, 94, 262, 42},
             .name = "groupNetwork"},
            {.kind = ControlKind::Label,
             .english = "Port:",
             .chinese = "屏幕端口:",
             .rect = {33, 114, 19, 8},
             .chineseRect = DialogRect{21, 114, 37, 8},
             .buddy = kPortEdit,
             .name = "labelPort"},
            {.id = kIpLabel,
             .kind = ControlKind::Label,
             .english = "IP Address:",
             .chinese = "IP地址:",
             .rect = {121, 113, 37, 8},
             .chineseRect = DialogRect{125, 114, 32, 8},
             .style = kRightAligned,
             .buddy = kIpEdit},
            {.kind = ControlKind::Label,
             .english = "Card Type:",
             .chinese = "控制器型号:",
             .rect = {13, 19, 36, 8},
             .chineseRect = DialogRect{13, 19, 45, 8},
             .buddy = kModelBox,
             .name = "labelCardType"},
            {.kind = ControlKind::Label,
             .english = "Communication:",
             .chinese = "通讯方式:",
             // Wider to the left than 50 units, which cut the English text, and set
             // against the box it names.
             .rect = {142, 19, 56, 8},
             .chineseRect = DialogRect{161, 19, 37, 8},
             .style = kRightAligned,
             .buddy = kCommunicationBox,
             .name = "labelCommunication"},
        }};
    return param;
}

// Dialog 403: the LAN search.
const DialogTemplate& GroupFindTemplate() {
    using namespace group_find;
    // The list comes first in tab order and takes its accessible name from the label above it
    // through buddy, so it has no names of its own. The tip is a label too, but names no control
    // and leaves buddy at -1. Its English text needs 140 units and ends at 154, well before the
    // Find button at 241. The list and the Close button both end at 417.
    static const DialogTemplate groupFind{
        .englishCaption = "LAN Find Card",
        .chineseCaption = "局域网查找控制卡",
        .width = 424,
        .height = 246,
        .controls = {
            {.id = kCardListView, .kind = ControlKind::List, .rect = {7, 20, 410, 198}},
            {.kind = ControlKind::Label,
             .english = "Card List:",
             .chinese = "控制卡列表:",
             .rect = {7, 7, 45, 8},
             .buddy = kCardListView,
             .name = "labelCardList"},
            {.id = kFindButton,
             .kind = ControlKind::PushButton,
             .english = "Find",
             .chinese = "检查控制卡",
             .rect = {241, 227, 72, 17},
             .style = kDefaultButton},
            {.id = kCloseButton,
             .kind = ControlKind::PushButton,
             .english = "Close",
             .chinese = "关闭",
             .rect = {345, 227, 72, 17}},
            {.kind = ControlKind::Label,
             .english = "Tip:Double click modify network parameters",
             .chinese = "提示：双击修改网络参数",
             .rect = {14, 233, 140, 8},
             .chineseRect = DialogRect{14, 233, 89, 8},
             .name = "labelTip"},
        }};
    return groupFind;
}

// Dialog 102: a found card's network parameters.
const DialogTemplate& SetHardParamTemplate() {
    using namespace hard_param;
    // Tab visits the two buttons first and then the boxes in the order address, gateway, mask,
    // although the mask stands above the gateway on screen. The port box is created disabled, so
    // it shows a value but takes no input unless it is enabled later. It starts at 212 to leave
    // room for the Chinese label, which ends at 210; the English one ends at 194. The other three
    // boxes start at 67, where the English labels end at 63.
    static const DialogTemplate setHardParam{
        .englishCaption = "Modify Hardware Parameters",
        .chineseCaption = "修改硬件参数",
        .width = 275,
        .height = 135,
        .controls = {
            {.id = kSetButton,
             .kind = ControlKind::PushButton,
             .english = "Set",
             .chinese = "加载硬件参数",
             .rect = {44, 114, 57, 14},
             .style = kDefaultButton},
            {.id = kCloseButton,
             .kind = ControlKind::PushButton,
             .english = "Close",
             .chinese = "关闭窗口",
             .rect = {172, 114, 62, 14}},
            {.kind = ControlKind::GroupBox,
             .english = "Network Parameters",
             .chinese = "网络参数",
             .rect = {7, 7, 260, 98},
             .name = "frame"},
            {.kind = ControlKind::Label,
             .english = "IP Address:",
             .chinese = "ＩＰ地址：",
             // The three labels of this column end together, clear of their boxes.
             .rect = {17, 31, 46, 8},
             .chineseRect = DialogRect{23, 31, 41, 8},
             .style = kRightAligned,
             .buddy = kNewIpEdit,
             .name = "labelIp"},
            {.kind = ControlKind::Label,
             .english = "Port:",
             .chinese = "端口号：",
             .rect = {177, 30, 17, 8},
             .chineseRect = DialogRect{177, 30, 33, 8},
             .buddy = kPortEdit,
             .name = "labelPort"},
            {.kind = ControlKind::Label,
             .english = "Subnet Mask:",
             .chinese = "子网掩码：",
             .rect = {17, 54, 46, 8},
             .chineseRect = DialogRect{23, 54, 41, 8},
             .style = kRightAligned,
             .buddy = kMaskEdit,
             .name = "labelMask"},
            {.kind = ControlKind::Label,
             .english = "Gateway:",
             .chinese = "默认网关：",
             .rect = {17, 79, 46, 8},
             .chineseRect = DialogRect{24, 79, 41, 8},
             .style = kRightAligned,
             .buddy = kGatewayEdit,
             .name = "labelGateway"},
            {.id = kNewIpEdit, .kind = ControlKind::Edit, .rect = {67, 28, 89, 14}},
            {.id = kGatewayEdit, .kind = ControlKind::Edit, .rect = {67, 76, 89, 14}},
            {.id = kMaskEdit, .kind = ControlKind::Edit, .rect = {67, 52, 89, 14}},
            {.id = kPortEdit,
             .kind = ControlKind::Edit,
             .rect = {212, 28, 40, 14},
             .style = kDisabled},
        }};
    return setHardParam;
}
