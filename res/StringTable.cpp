#include "res/StringTable.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <string_view>

namespace {

struct Entry {
    int id;
    const char* english;
    const char* chinese;
};

// Sorted by number.
constexpr Entry kStrings[] = {
    {117, "Error", "错误"},
    {118, "Warning", "警告"},
    {119, "Tip", "提示"},
    {120, "Connection control card failed", "连接控制卡失败"},
    {121, "No control card found", "没有查找到控制卡"},
    {122, "Current Time：", "当前时间："},
    {123, "Radio Model", "广播模式"},
    {124, "IP Model", "IP模式"},
    {125, "S", "秒"},
    {301, "Serial", "串口"},
    {302, "Network", "网络"},
    {303, "U Disk", "U盘"},
    {389, "Type", "控制卡型号"},
    {468, "Serial", "串口通信"},
    {469, "Network", "网络通信"},
    {486, "IP address error", "IP地址错误"},
    {487, "Subnet mask error", "子网掩码错误"},
    {488, "Default gateway error", "默认网关错误"},
    {490, "Set hardware parameters OK", "设置硬件参数成功"},
    {491, "Set hardware parameters Error", "设置硬件参数失败"},
    {515, "H", "小时"},
    {516, "M", "分"},
    {520, "D", "天"},
    {521, "Status: Correcting－%d Succeed－%d Failed－%d", "状态：校时中-%d  成功-%d  失败-%d"},
    {522, "The current time:%s seconds leaving %d", "当前时间：%s离校时还有%d秒"},
    {523, "Current time:%s Timing stop", "当前时间：%s 校时停止"},
    {524, "Correct time interval shall not be less than 10 seconds", "校时间隔不可小于10秒"},
    {539, "Baud", "波特率"},
    {540, "Card address", "控制卡地址"},
    {541, "IP address", "IP地址"},
    {542, "Port", "端口号"},
    {558, "Index", "序号"},
    {559, "MAC", "MAC地址"},
    {563, "U Disk Con", "U盘通信"},
    {564, "Please input Port", "请填写端口号"},
    {565, "Radio Model：Send broadcast", "广播模式：已发送广播"},
    {566, "Don't Click inning", "请不要连续点击"},
    {567, "IP Model:Correcting－ Succeed－ Failed－", "IP模式： 校时中－ 成功－ 失败－"},
    {568, "Auto Correct", "启用自动校时"},
    {569, "Status:Correct Stopping", "状态: 停止校时"},
    {570, "Stop Correct", "停止校时"},
    {571, "Radio Model：Wait Send", "广播模式：等待发送"},
    {573, "System parameter error, can not start with the system", "系统参数错误,不能随系统启动"},
    {574, "Failed to load, configuration file information error%s", "加载失败，配置文件信息有误%s"},
    {575, "The IP has a control card to use", "该IP已经有控制卡使用"},
    {576, "Select a control card in the left list", "请在左侧列表中选择一个控制卡"},
    {580, "PC clock not synchronised", "电脑时钟未同步"},
    {581, "PC clock not synchronised: correction skipped", "电脑时钟未同步：跳过校时"},
    {600, "Add to card list", "添加到控制卡列表"},
    {601,
     "The search stopped after %d seconds because answers kept arriving; the cards found until "
     "then are listed.",
     "应答不断到达，查找在%d秒后停止；列出的是此前找到的控制卡。"},
    {602, "The search stopped at %d answers; the cards found until then are listed.",
     "查找在收到%d个应答后停止；列出的是此前找到的控制卡。"},
    {603,
     "An answer from %s could not be read; the search stopped there and the cards found until "
     "then are listed.",
     "来自%s的应答无法读取，查找在此停止；列出的是此前找到的控制卡。"},
    {604, "Cards added to the card list: %d", "添加到控制卡列表的控制卡：%d个"},
    {605, "Already in the card list: %s", "已在控制卡列表中：%s"},
    {606, "Cannot write %s: %s", "无法写入 %s：%s"},
    {620, "The file is kept as %s before it is changed.", "修改前，该文件将保存为 %s。"},
    {621, "A copy kept earlier stays in %s and is not replaced.",
     "先前保存的副本仍在 %s，不会被覆盖。"},
    {622, "Cannot write %s; the change is not saved.", "无法写入 %s，更改未保存。"},
    {640, "Connection control card failed: %s", "连接控制卡失败：%s"},
    {641, "no reply within the attempts", "多次尝试后仍无应答"},
    {642, "the reply failed its CRC check", "应答的CRC校验错误"},
    {643, "the reply did not answer the request", "应答与请求不符"},
    {644, "the card refused the request", "控制卡拒绝了请求"},
    {645, "the network port could not be opened or the request not sent",
     "无法打开网络端口或无法发送请求"},
};

std::atomic<int> g_language{-1};  // -1: not chosen yet, follow the environment

}  // namespace

Language LanguageFromEnvironment() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return std::string_view(value).starts_with("zh") ? Language::Chinese
                                                             : Language::English;
        }
    }
    return Language::English;
}

Language CurrentLanguage() {
    const int chosen = g_language.load();
    return chosen < 0 ? LanguageFromEnvironment() : static_cast<Language>(chosen);
}

void SetLanguage(Language language) {
    g_language.store(static_cast<int>(language));
}

std::string LoadResString(int id) {
    return LoadResString(id, CurrentLanguage());
}

std::string LoadResString(int id, Language language) {
    const auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                     [](const Entry& entry, int key) { return entry.id < key; });
    if (it == std::end(kStrings) || it->id != id) {
        return {};
    }
    return language == Language::Chinese ? it->chinese : it->english;
}

namespace text_detail {

std::string Fill(int id, std::initializer_list<FormatValue> values) {
    const std::string format = LoadResString(id);
    std::string text;
    text.reserve(format.size());
    const FormatValue* next = values.begin();
    for (std::size_t at = 0; at < format.size(); ++at) {
        if (format[at] != '%' || at + 1 == format.size()) {
            text += format[at];
            continue;
        }
        const char conversion = format[at + 1];
        if (conversion == '%') {
            text += '%';
        } else if (next != values.end() && next->conversion == conversion) {
            text += next->text;
            ++next;
        } else {
            text.append(format, at, 2);
        }
        ++at;
    }
    return text;
}

}  // namespace text_detail
