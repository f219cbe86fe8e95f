/*
 * Looks up user-visible messages by number in a fixed English and Chinese table and fills their
 * placeholders with values. A lookup first settles the language: the one stored by SetLanguage,
 * or, until that has been called, the one the environment variables suggest. It then searches the
 * sorted table by halving and returns a copy of the text, empty for an unknown number. Fill builds
 * on that lookup and replaces the placeholders from left to right. The stored language is the only
 * state that changes, and it is shared by the whole process.
 */
#include "res/StringTable.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <string_view>

namespace {

// One message in both languages. The two texts must hold the same placeholders in the same order,
// because Fill hands out its values by position whichever language is chosen. Entry 522, for
// instance, has %s before %d in both texts.
struct Entry {
    // The search key, which has to be unique and in ascending order across the table. A row out of
    // order could be missed by the search, and of two rows with the same number only the first
    // would be found. Gaps are fine: 125 is followed by 301.
    int id;
    // Neither pointer may be null, because LoadResString builds a std::string from it. The
    // literals live as long as the program, so nothing here is freed.
    const char* english;
    // Texts can't be merged or looked up by their English wording: 301 and 468 both read "Serial"
    // in English but differ here.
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
    {582, "Status:Card list empty; add cards in IP-Model Set",
     "状态：控制卡列表为空，请用“IP模式设置”添加"},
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
    {646, "%s failed: %s", "%s 校时失败：%s"},
    {648, "%s (%s)", "%s（%s）"},
    {650, "its hardware address was not found; the time was not sent",
     "未能找到其硬件地址，未发送时间"},
    {651, "every acknowledgement came late; the card may be set behind",
     "每次确认都来得太晚，控制卡的时间可能偏慢"},
    {652, "%s succeeded at a later second: %s", "%s 在之后的一秒校时成功：%s"},
    {653, "its hardware address was not yet known at its moment",
     "到其发送时刻时尚未得到其硬件地址"},
    {654, "the first acknowledgement came late", "第一次确认来得太晚"},
    {655, "%d cards at a later second: %d not yet found, %d acknowledged late",
     "%d 张控制卡在之后的一秒校时：%d 张尚未找到，%d 张确认太晚"},
    {700, "PC clock synchronised", "电脑时钟已同步"},
    {701, "the PC clock was set", "电脑时钟被重新设置"},
    {702, "the local UTC offset changed", "本地时区偏移已改变"},
    {703, "%s: corrected at once", "%s：已立即校时"},
    {704, "%s: a correction is under way", "%s：校时正在进行"},
    {705, "reload of %s waits for the pass under way", "%s 的重新加载等待本轮校时结束"},
    {706, "%s not reloaded: %s; still correcting %d cards",
     "%s 未重新加载：%s；仍对 %d 个控制卡校时"},
    {707, "reloaded %s: %d cards", "已重新加载 %s：%d 个控制卡"},
    {708, "%s: keeping the interval of before", "%s：保留原来的校时间隔"},
    {709, "cannot write %s; status will not see this run until it can be written again",
     "无法写入 %s；在能再次写入之前，状态查询看不到本次运行"},
    {710, "wrote %s again", "已再次写入 %s"},
    {711, "%s succeeded, last eight passes %s", "%s 校时成功，最近八轮 %s"},
    {712, "%s failed: %s, last eight passes %s", "%s 校时失败：%s，最近八轮 %s"},
    {713, "%s succeeded", "%s 校时成功"},
    {714, "%s failed", "%s 校时失败"},
    {715, "%d cards: %d succeeded, %d failed", "%d 个控制卡：%d 个成功，%d 个失败"},
    {716, "the broadcast could not be sent: UDP port 5005 is in use or no adapter can broadcast",
     "无法发送广播：UDP端口5005已被占用，或没有可广播的网卡"},
    {717, "cannot set up the service loop", "无法建立服务循环"},
    {720, "unknown model \"%s\" (LM2100 .. LM3300 or 21 .. 33)",
     "未知的型号“%s”（应为 LM2100 .. LM3300 或 21 .. 33）"},
    {721, "the port \"%s\" is not a number (UDP ports are 1 to 65535)",
     "端口“%s”不是数字（UDP 端口为 1 到 65535）"},
    {722, "the port %s is out of range (UDP ports are 1 to 65535)",
     "端口 %s 超出范围（UDP 端口为 1 到 65535）"},
    {723, "line %d: the header needs the columns ip, model and port; \"%s\" is none of them",
     "第 %d 行：表头需要 ip、model 和 port 三列；“%s”不是其中之一"},
    {724, "line %d: the header has no column ip (expected ip,model,port)",
     "第 %d 行：表头没有 ip 列（应为 ip,model,port）"},
    {725, "expected %d fields, found %d", "应有 %d 个字段，实有 %d 个"},
    {726, "an unclosed quote", "引号未闭合"},
    {727, "the file is empty (expected the header ip,model,port)",
     "文件为空（应有表头 ip,model,port）"},
    {728, "line %d: not valid JSON (%s)", "第 %d 行：不是有效的JSON（%s）"},
    {729, "not valid JSON (%s)", "不是有效的JSON（%s）"},
    {730, "expected a JSON array of cards", "应为控制卡的JSON数组"},
    {731, "expected a card object {\"ip\", \"model\", \"port\"}",
     "应为控制卡对象 {\"ip\", \"model\", \"port\"}"},
    {732, "unknown field \"%s\"", "未知的字段“%s”"},
    {733, "\"%s\" must be a text or a number", "“%s”必须是文本或数字"},
    {734, "the card has no \"ip\"", "控制卡没有“ip”"},
    {741, "no card with index %s (the list has %d)", "没有序号为 %s 的控制卡（列表中有 %d 个）"},
    {742, "standard input", "标准输入"},
    {743, "cannot read %s", "无法读取 %s"},
    {744, "Nothing was imported.", "没有导入任何控制卡。"},
    {745, "%s: line %d: %s", "%s：第 %d 行：%s"},
    {746, "Nothing was imported: %d refused (--skip-bad imports the other cards).",
     "没有导入任何控制卡：%d 个被拒绝（--skip-bad 可导入其余控制卡）。"},
    {747, "added %d, skipped %d duplicates", "已添加 %d 个，跳过 %d 个重复"},
    {748, "added %d, skipped %d duplicates and %d refused",
     "已添加 %d 个，跳过 %d 个重复，拒绝 %d 个"},
    {750, "cannot write %s", "无法写入 %s"},
    {751, "cannot open the broadcast socket on UDP port %d", "无法在UDP端口 %d 上打开广播套接字"},
    {752, "added to the card list: %s %s", "已添加到控制卡列表：%s %s"},
    {753, "no permission to open %s (members of its group, usually dialout, may)",
     "无权打开 %s（其所属组的成员可以打开，通常是 dialout 组）"},
    {754, "%s is in use by another program", "%s 正被其他程序使用"},
    {755, "%s is not a serial device", "%s 不是串口设备"},
    {756, "cannot set up the line on %s", "无法设置 %s 的串口参数"},
    {757, "no serial device %s", "没有串口设备 %s"},
    {758, "card address %d succeeded", "卡地址 %d 校时成功"},
    {759, "card address %d failed", "卡地址 %d 校时失败"},
    {760, "%s; nothing is written to it", "%s；不会写入该文件"},
    {770, "Import…", "导入…"},
    {771, "Export…", "导出…"},
    {772, "Import Cards", "导入控制卡"},
    {773, "Card files (*.csv *.json);;All files (*)", "控制卡文件 (*.csv *.json);;所有文件 (*)"},
    {774, "Export Cards", "导出控制卡"},
    {775, "CSV (*.csv);;JSON (*.json)", "CSV (*.csv);;JSON (*.json)"},
    {776, "Cannot write %s", "无法写入 %s"},
    {777, "Cannot read %s", "无法读取 %s"},
    {778, "Nothing was imported from %s", "未导入任何控制卡：%s"},
    {779, "%d cards imported, %d skipped", "已导入 %d 个控制卡，跳过 %d 个"},
    {780, "line %d: %s", "第 %d 行：%s"},
    {781, "This feature comes in a later version.", "此功能将在以后的版本中提供。"},
    {790, "run is running: pid %d, %s every %d s%s, settings %s",
     "run 正在运行：进程 %d，%s，每 %d 秒%s，配置文件 %s"},
    {791, "IP mode", "IP模式"},
    {792, "broadcast mode", "广播模式"},
    {793, "no mode", "无模式"},
    {794, ", only with a synchronised clock", "，仅在时钟已同步时"},
    {795, "last broadcast: %s", "上次广播：%s"},
    {796, "last pass: started %s, took %s s, %d cards: %d succeeded, %d failed",
     "上一轮：开始于 %s，用时 %s 秒，%d 个控制卡：%d 个成功，%d 个失败"},
    {797, "last pass: started %s, under way over %d cards",
     "上一轮：开始于 %s，正在对 %d 个控制卡校时"},
    {798, "cannot read %s (the system service's is root's to read)",
     "无法读取 %s（系统服务的状态文件只有 root 可读）"},
    {799, "run is not running", "run 未在运行"},
    {800, "PC clock: %s, estimated error %s (at most %s)", "电脑时钟：%s，估计误差 %s（最大 %s）"},
    {801, "synchronised", "已同步"},
    {802, "not synchronised", "未同步"},
    {803, "%s: left as it was", "%s：保持原样"},
    {804, "another program holds the lock on %s (waited %d s)",
     "另一个程序占用着 %s 的锁（已等待 %d 秒）"},
    {805,
     "%s: a symbolic link of user %d, who owns neither this process nor the directory; it is "
     "not followed",
     "%s：是用户 %d 的符号链接，该用户既不是本进程的用户，也不是所在目录的所有者；不跟随此链接"},
    {806, "%s: neither a regular file nor a character device or FIFO; not written",
     "%s：既不是普通文件，也不是字符设备或 FIFO；未写入"},
    {807, "%s: changed while it was being written; not written", "%s：写入期间被改动；未写入"},
    {808, "%s: longer than the limit of %d bytes", "%s：超过 %d 字节的上限"},
    {809, "%s: a value cannot be written", "%s：有值无法写入"},
    {810, "%s: saved as UTF-16 (\"Unicode\"), which cannot be read; save it as ANSI or UTF-8",
     "%s：以 UTF-16（“Unicode”）保存，无法读取；请另存为 ANSI 或 UTF-8"},
    {811,
     "the card %s (port %d) is no longer in %s; another program changed it. Nothing was "
     "changed",
     "控制卡 %s（端口 %d）已不在 %s 中；另一个程序改动了它。未作任何改动"},
    {812, "Last success", "上次成功"},
    {813, "Last failure", "上次失败"},
    {814, "Last eight passes", "最近八次"},
    {815, "never", "无"},
    {850, "the cards' history is left out: %s", "控制卡的校时记录未读取：%s"},
    {851, "%s is damaged: the cards' history starts afresh", "%s 已损坏：控制卡的校时记录从头开始"},
    {852, "cannot keep the cards' history: %s; it is tried again after the next pass",
     "无法保存控制卡的校时记录：%s；下一轮校时后再试"},
    {853, "broadcast mode: waiting to send", "广播模式：等待发送"},
    {854, "broadcast mode: broadcast sent", "广播模式：已发送广播"},
    {855, "IP mode: waiting for the first pass", "IP模式：等待第一轮校时"},
    {856, "IP mode: pass started", "IP模式：开始一轮校时"},
    {857, "correction stopped", "校时已停止"},
    {858, "pass ended: %d cards, %d succeeded, %d failed",
     "本轮校时结束：%d 个控制卡，%d 个成功，%d 个失败"},
    {859, "%s: card list not loaded: %s; the list stays empty until a reload loads it",
     "%s：控制卡列表未加载：%s；重新加载成功之前列表为空"},
    {860, "the card list has an address that is not valid: %s", "控制卡列表中有无效的地址：%s"},
    {861, "metrics not written, until they can be: %s", "指标未写入，在能够写入之前不再提示：%s"},
    {862, "state of the system service: %s", "系统服务的状态：%s"},
    {863, "state of this user's run: %s", "本用户的 run 的状态：%s"},
    {864, "%s is damaged: it is no state file that run wrote",
     "%s 已损坏：不是 run 写下的状态文件"},
    {865, "no adapter can broadcast: none is up with an IPv4 address and a broadcast address",
     "没有可以广播的网卡：没有已启用、带IPv4地址和广播地址的网卡"},
    {880, "the settings file %s does not exist; cards add, cards import and find --add create it",
     "配置文件 %s 不存在；cards add、cards import 和 find --add 会创建它"},
    {881, "created the settings file %s", "已创建配置文件 %s"},
    {882, "no correction mode: nothing is sent to the cards", "无校时模式：不向控制卡发送任何内容"},
    {883, "datagrams passed over, not the card's reply: %d", "跳过的非该控制卡应答的数据报：%d"},
    {884, "run is already running for this user (pid %s, which holds %s); this one does not start",
     "本用户的 run 已在运行（进程 %s 持有 %s）；本次不启动"},
    {885, "cannot take the lock %s; a second run of this user would not be refused",
     "无法获取锁 %s；本用户的第二个 run 将不会被拒绝"},
    {900, "%s: COM numbers run from COM1 to COM1024", "%s：串口号为 COM1 到 COM1024"},
    {901, "\"%s\" is neither a card's index in cards list nor its address (A or A:PORT)",
     "“%s”既不是控制卡在 cards list 中的序号，也不是它的地址（A 或 A:PORT）"},
    {902, "no card at %s in the card list", "控制卡列表中没有地址为 %s 的控制卡"},
    {903,
     "%s is the address of %d cards (indexes %s); name one by its port (A:PORT), its model "
     "(remove --model) or its index and address (INDEX A)",
     "%s 是 %d 个控制卡的地址（序号 %s）；请用端口（A:PORT）、型号（remove --model）或序号加地址"
     "（INDEX A）指定其中一个"},
    {904, "the card with index %s is %s, not %s; the list has changed (see cards list)",
     "序号为 %s 的控制卡是 %s，不是 %s；列表已改变（见 cards list）"},
    {905, "\"%s\": after an index comes the address the card must have (INDEX A or INDEX A:PORT)",
     "“%s”：序号之后应为该控制卡应有的地址（INDEX A 或 INDEX A:PORT）"},
    {950, "installed the service %s, which reads %s and starts with the system",
     "已安装服务 %s：读取 %s，随系统启动"},
    {951, "removed the service %s", "已删除服务 %s"},
    {952, "asked the service %s to read its settings again", "已请服务 %s 重新读取配置"},
    {953, "cannot install the service %s: %s", "无法安装服务 %s：%s"},
    {954, "cannot remove the service %s: %s", "无法删除服务 %s：%s"},
    {955, "cannot ask the service %s to read its settings again: %s",
     "无法请服务 %s 重新读取配置：%s"},
    {956, "run --service %s is started by the service manager (sc start %s), not by hand: %s",
     "run --service %s 由服务管理器启动（sc start %s），不可手动运行：%s"},
    {957, "systemd starts the service from the package's units: systemctl enable --now lumochron",
     "systemd 按软件包的单元启动服务：systemctl enable --now lumochron"},
    {958,
     "Keeps the clocks of the LED display control cards on the LAN in step with this PC's clock",
     "使局域网内 LED 显示屏控制卡的时钟与本机时钟保持一致"},
    {959, "the service %s is not started again after a failure: %s",
     "服务 %s 失败后不会被重新启动：%s"},
    {1100, "the name is not UTF-8 text", "名称不是 UTF-8 文本"},
    {1101, "a name holds no control characters (tabs, line breaks)",
     "名称不能包含控制字符（制表符、换行符）"},
    {1102, "the name has %d characters; a name has at most %d",
     "名称有 %d 个字符；名称最多 %d 个字符"},
    {1103,
     "%s holds text that is not UTF-8; a card's name is kept only in a file of UTF-8 text "
     "(save it as UTF-8)",
     "%s 含有非 UTF-8 文本；控制卡名称只能保存在 UTF-8 文本的文件中（请另存为 UTF-8）"},
    {1104, "Name", "名称"},
    {1110, "\"%s\" is no address range (A.B.C.D/N or FIRST-LAST)",
     "“%s”不是地址段（A.B.C.D/N 或 FIRST-LAST）"},
    {1111, "the ranges hold %s addresses; a search asks at most %d",
     "这些地址段共有 %s 个地址；一次查找最多 %d 个"},
    {1112, "Found by", "查找方式"},
    {1113, "broadcast", "广播"},
    {1114, "range", "地址段"},
    {1115, "asked %d of %d addresses, %d cards answered", "已查询 %d/%d 个地址，%d 个控制卡应答"},
    {1116, "cannot open a socket for the range search", "无法为地址段查找打开套接字"},
    {1117, "Note", "备注"},
    {1118, "clash: two cards answer from this address", "冲突：两个控制卡以此地址应答"},
    {1119, "replaced: the card answered with %s before", "已更换：此前以 %s 应答"},
    {1120, "two cards answer from one address: %s", "两个控制卡以同一地址应答：%s"},
    {1130, "inventory: %s is found", "清单：已找到 %s"},
    {1131, "inventory: %s is listed and not found", "清单：%s 在列表中但未找到"},
    {1132, "inventory: %s is found and not listed", "清单：找到未列入列表的 %s"},
    {1133, "inventory: two cards answer from %s", "清单：两个控制卡以 %s 应答"},
    {1134, "inventory: %s was replaced: it answered with %s before, now with %s",
     "清单：%s 已更换：此前以 %s 应答，现在以 %s 应答"},
    {1135, "inventory: %s, not listed, is no longer found", "清单：未列入列表的 %s 已不再找到"},
    {1136, "the inventory search interval must be 0 (off) or at least 10 seconds",
     "清单查找间隔必须为 0（关闭）或至少 10 秒"},
    {1137,
     "inventory of %s: %d found, %d listed and not found, %d not listed, %d clashing, %d replaced",
     "%s 的清单：已找到 %d，在列表中未找到 %d，未列入列表 %d，冲突 %d，已更换 %d"},
    {1138, "\"%s\" are no card addresses (FIRST-LAST, 1 to 65535)",
     "“%s”不是控制卡地址（FIRST-LAST，1 到 65535）"},
    {1139, "asked %d of %d card addresses, %d cards answered",
     "已查询 %d/%d 个控制卡地址，%d 个控制卡应答"},
};

// Atomic, so one thread may change the language while others are looking up messages. The constant
// initial value is in place before any dynamic initialisation runs, so lookups from constructors
// of other static objects already work. The marker -1 relies on the enumerators of Language not
// being negative.
std::atomic<int> g_language{-1};  // -1: not chosen yet, follow the environment

}  // namespace

// Derives a language from the locale variables without remembering it. CurrentLanguage comes here
// anew on each call while no language is stored, so a change of the environment shows in the next
// message. The environment must not be modified by another thread meanwhile, as getenv gives no
// protection against that.
Language LanguageFromEnvironment() {
    // The order is the POSIX precedence for messages: LC_ALL overrides LC_MESSAGES, which
    // overrides LANG. Reordering the names would change which setting wins.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty variable counts as unset, so the next name gets its turn. With LC_ALL empty,
        // LC_MESSAGES unset and LANG=zh_CN.UTF-8 the result is Chinese. The null test must come
        // first, since getenv returns null for a variable that does not exist.
        if (value != nullptr && *value != '\0') {
            // The first variable with a value decides, even if it does not ask for Chinese:
            // LC_ALL=C with LANG=zh_CN.UTF-8 gives English. Only the first two letters count, and
            // in lower case, so zh_CN, zh_TW and plain zh all select the same Chinese texts.
            return std::string_view(value).starts_with("zh") ? Language::Chinese
                                                             : Language::English;
        }
    }
    // Reached when all three variables are unset or empty.
    return Language::English;
}

// An explicit choice takes precedence over the environment, whatever the locale variables say.
Language CurrentLanguage() {
    // Read once into a local, so that the test and the cast below work on the same value even if
    // SetLanguage runs in between.
    const int chosen = g_language.load();
    return chosen < 0 ? LanguageFromEnvironment() : static_cast<Language>(chosen);
}

// Takes effect for later lookups in all threads. Strings already returned are copies and keep
// their old language, so texts on display have to be fetched again. Once a language is stored, the
// environment is no longer consulted.
void SetLanguage(Language language) {
    g_language.store(static_cast<int>(language));
}

// Picks the language at the moment of the call. Code that needs several texts in one language
// regardless of a concurrent SetLanguage can read CurrentLanguage once and pass it to the overload
// below.
std::string LoadResString(int id) {
    return LoadResString(id, CurrentLanguage());
}

// Returns the text as it stands in the table, with placeholders such as %s still in it; Fill is
// what replaces them. No entry has an empty text, so an empty result means that the number is not
// in the table.
std::string LoadResString(int id, Language language) {
    // Finds the first entry whose number is not less than id, in a number of steps that grows with
    // the logarithm of the table size. This works only while the table stays sorted by number.
    const auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                     [](const Entry& entry, int key) { return entry.id < key; });
    // The search yields a position even for a number that is absent: 126 lands on the entry 301,
    // and 2000 lands on the end. The end test has to come first, because the end iterator must not
    // be dereferenced.
    if (it == std::end(kStrings) || it->id != id) {
        return {};
    }
    // Any value other than Chinese falls back to English. The chosen literal is copied into the
    // returned string.
    return language == Language::Chinese ? it->chinese : it->english;
}

namespace text_detail {

std::string Fill(int id, std::initializer_list<FormatValue> values) {
    // Fetched once, so the whole message is in one language even if the language changes during
    // the call.
    const std::string format = LoadResString(id);
    std::string text;
    // Only a starting size that saves some reallocations; the string still grows when the values
    // are longer than their placeholders.
    text.reserve(format.size());
    // Points at the next unused value and moves on only when one is inserted. It refers into the
    // caller's list, which outlives this call.
    const FormatValue* next = values.begin();
    // Going byte by byte does not break Chinese texts in UTF-8: all bytes of a multibyte character
    // are 0x80 or above, so none can be mistaken for a percent sign.
    for (std::size_t at = 0; at < format.size(); ++at) {
        // A percent sign as the very last character has no conversion letter after it and is
        // copied as ordinary text. This test also guarantees that reading at + 1 below stays
        // inside the string.
        if (format[at] != '%' || at + 1 == format.size()) {
            text += format[at];
            continue;
        }
        const char conversion = format[at + 1];
        // A doubled percent sign stands for a single one and uses up no value.
        if (conversion == '%') {
            text += '%';
        } else if (next != values.end() && next->conversion == conversion) {
            // The inserted text goes straight to the output and is not scanned again, so a percent
            // sign in a file name or an error text stays as it is and can't consume a later value.
            text += next->text;
            ++next;
        } else {
            // Copies the percent sign and the letter unchanged when the values have run out or the
            // next one has another letter. That value stays in line for a later placeholder: "%d
            // %s" with s "a" followed by d 5 gives "%d a", and the 5 is never used.
            text.append(format, at, 2);
        }
        // Skips the conversion letter, in addition to the step of the loop itself. Without it, a
        // filled "%s" would leave a stray "s" behind the value, and the second sign of "%%" would
        // be taken for the start of a new placeholder.
        ++at;
    }
    return text;
}

}  // namespace text_detail
