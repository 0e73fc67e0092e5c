#pragma once

#include <string>
#include <string_view>

#include "core/Failure.h"

namespace quillmar::notation {

// The error of the notation exchange. Its message is the Chinese text; the window and the command line
// show it through the label table, which holds the English of every message here but the general one and
// the two page messages; its phrase replacements word the MusicXML reader's messages that say where.
class ExchangeError3 : public Failure {
public:
    explicit ExchangeError3(std::string message) : Failure(std::move(message)) {}
    explicit ExchangeError3(std::string_view message) : Failure(std::string(message)) {}
};

// The messages of the exchange, as the label table knows them.
namespace messages {
inline constexpr std::string_view general = "谱面数据不完整或超出工程范围";
inline constexpr std::string_view counts = "支持 1–512 小节和 1–96 个声部";
inline constexpr std::string_view meterOrTempo = "拍号或速度超出支持范围";
inline constexpr std::string_view midiTooLarge = "MIDI 文件过大";
inline constexpr std::string_view midiFormat = "支持按拍计时的 MIDI 0 / 1 格式";
inline constexpr std::string_view midiTracks = "MIDI 音轨过多（最多 256 条）";
inline constexpr std::string_view midiChunk = "无法识别 MIDI 区块";
inline constexpr std::string_view midiTruncated = "MIDI 数据截断";
inline constexpr std::string_view midiVariableLength = "MIDI 变长整数无效";
inline constexpr std::string_view midiLimits = "MIDI 长度或事件数超限";
inline constexpr std::string_view midiStatus = "MIDI 缺少状态字";
inline constexpr std::string_view midiLane = "单条 MIDI 控制曲线超过 8192 个事件";
inline constexpr std::string_view midiNotes = "MIDI 音符过多";
inline constexpr std::string_view midiNoNotes = "MIDI 没有音符";
inline constexpr std::string_view midiBars = "MIDI 小节过多";
inline constexpr std::string_view ties = "跨小节连音过多，请缩小导出范围";
inline constexpr std::string_view chord = "同一和弦音符过多";
inline constexpr std::string_view voices = "同一小节重叠声部过多";
inline constexpr std::string_view scoreTooLarge = "乐谱过大，请分轨导出";
inline constexpr std::string_view xmlAdmission = "请选择 32 MB 以内、不含实体声明的 UTF-8 MusicXML";
inline constexpr std::string_view xmlPartwise = "请选择未压缩的分谱式 MusicXML（score-partwise）";
inline constexpr std::string_view xmlCapacity = "MusicXML 格式错误或超过容量限制";
inline constexpr std::string_view xmlDuration = "MusicXML 缺少合法时值";
inline constexpr std::string_view xmlMeter = "不支持此 MusicXML 拍号";
inline constexpr std::string_view xmlPitch = "MusicXML 音符缺少音高";
inline constexpr std::string_view xmlPercussion = "混合有调和无调打击乐请先分轨";
inline constexpr std::string_view xmlVoices = "不同声部的拍号不一致";
inline constexpr std::string_view pageMode = "请选择五线谱、简谱或吉他六线谱";
inline constexpr std::string_view pageTooLong = "谱面过长，请分轨或分段导出";
}  // namespace messages

}  // namespace quillmar::notation
