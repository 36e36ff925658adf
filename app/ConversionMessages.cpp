#include "app/ConversionMessages.h"

#include <string>

#include "platform/SysUtils.h"

namespace {

constexpr char16_t Replacement = u'\uFFFD';

bool IsControl(char16_t ch) { return ch < 0x20 || (ch >= 0x7F && ch < 0xA0); }

// One plain sentence per kind; the editor's detail follows it.
const char16_t* KindSentence(TPdfRefusalKind kind) {
    switch (kind) {
        case TPdfRefusalKind::None: return u"";
        case TPdfRefusalKind::Unreadable: return u"the file could not be opened or read";
        case TPdfRefusalKind::NoStartXref: return u"not a PDF file, or its end is damaged";
        case TPdfRefusalKind::BrokenXref:
        case TPdfRefusalKind::XrefLoop: return u"the file's table of object positions is damaged";
        case TPdfRefusalKind::UnsupportedXref:
            return u"the file's table of object positions is of a kind this tool cannot keep valid";
        case TPdfRefusalKind::NoCatalog: return u"the file's document catalog cannot be found";
        case TPdfRefusalKind::MalformedObject: return u"a part of the file that must change is damaged";
        case TPdfRefusalKind::UnsupportedFilter:
            return u"a part of the file that must change is compressed in a way this tool cannot write again";
        case TPdfRefusalKind::Encrypted: return u"the file is encrypted where the change must be made";
        case TPdfRefusalKind::Signed: return u"the file is digitally signed, and a change would break the signature";
        case TPdfRefusalKind::TooLarge: return u"the file is too large to be converted";
        case TPdfRefusalKind::Changed: return u"another program changed the file after it was read";
        case TPdfRefusalKind::Unwritable: return u"the converted file could not be written";
    }
    return u"the file could not be converted";
}

UnicodeString Line(const char16_t* label, const UnicodeString& path) { return label + DisplayText(path); }

}  // namespace

UnicodeString DisplayText(const UnicodeString& text) {
    // Undecodable bytes of a name first, then control characters, which
    // would break the box's lines.
    UnicodeString shown = text.Shown();
    for (int i = 1; i <= shown.Length(); ++i)
        if (IsControl(shown[i])) shown[i] = Replacement;
    return shown;
}

UnicodeString RefusalReason(const TPdfRefusal& refusal) {
    if (!refusal) return UnicodeString();
    UnicodeString reason = KindSentence(refusal.Kind);
    if (!refusal.Text.empty()) reason += u" (" + DisplayText(UnicodeString::FromUtf8(refusal.Text)) + u")";
    return reason;
}

UnicodeString FailureText(const UnicodeString& headline, const UnicodeString& path, const TPdfRefusal& refusal) {
    UnicodeString text = headline + u"\n" + DisplayText(path);
    const UnicodeString reason = RefusalReason(refusal);
    if (!reason.IsEmpty()) text += u"\n" + reason;
    return text;
}

UnicodeString SameNameText(const TConversionJob& job) {
    return UnicodeString(u"同じ名前のファイルは同じフォルダーに保存できません\n") +
           Line(u"変換しなかったファイル: ", job.Source) + u"\n" +
           Line(u"同じ名前で保存するファイル: ", job.NameTakenBy) + u"\n" + Line(u"保存先: ", job.Output);
}

UnicodeString ReplaceQuestion(const TConversionBatch& batch, const UnicodeString& sameFolderQuestion) {
    UnicodeString text = batch.ReplacesOnlySources
                             ? sameFolderQuestion
                             : UnicodeString(u"保存先にある次のファイルを上書きしますが続行しますか?");
    text += u"\n";
    const int count = static_cast<int>(batch.Replaced.size());
    for (int i = 0; i < count && i < ListedFiles; ++i)
        text += u"\n" + DisplayText(batch.Replaced[static_cast<size_t>(i)]);
    if (count > ListedFiles) text += u"\nほか " + IntToStr(count - ListedFiles) + u" 件";
    return text;
}

UnicodeString SettingsNotSavedText(const std::vector<UnicodeString>& paths) {
    UnicodeString text = u"設定を保存できませんでした";
    for (const UnicodeString& path : paths) text += u"\n" + DisplayText(path);
    return text;
}
