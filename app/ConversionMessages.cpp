/*
 * Builds the texts of the window's boxes from paths, refusals and batch plans. Every path, reason
 * and editor detail passes through DisplayText before it joins the text, and the parts are joined
 * with newlines, one part a line.
 */
#include "app/ConversionMessages.h"

#include <string>

#include "platform/SysUtils.h"

namespace {

constexpr char16_t Replacement = u'\uFFFD';

// C0 controls below U+0020, DEL at U+007F and C1 controls from U+0080 to U+009F; a tab or a
// newline inside a file name counts, so it cannot split a box's line.
bool IsControl(char16_t ch) { return ch < 0x20 || (ch >= 0x7F && ch < 0xA0); }

// One sentence per kind, in the window's language; the editor's detail
// follows on a line of its own.
const char16_t* KindSentence(TPdfRefusalKind kind) {
    // Every listed kind returns here; the return after the switch is for a value outside the
    // enumerators and gives a general failure sentence.
    switch (kind) {
        case TPdfRefusalKind::None: return u"";
        case TPdfRefusalKind::Unreadable: return u"ファイルを開けないか、読み込めませんでした。";
        case TPdfRefusalKind::NoStartXref: return u"PDFファイルではないか、ファイルの末尾が壊れています。";
        // Both kinds share one sentence.
        case TPdfRefusalKind::BrokenXref:
        case TPdfRefusalKind::XrefLoop: return u"ファイル内のオブジェクトの位置を示す表が壊れています。";
        case TPdfRefusalKind::UnsupportedXref:
            return u"ファイル内のオブジェクトの位置を示す表が、このツールでは正しく保てない形式です。";
        case TPdfRefusalKind::NoCatalog: return u"ファイルの文書カタログが見つかりません。";
        case TPdfRefusalKind::MalformedObject: return u"ファイルの変更が必要な部分が壊れています。";
        case TPdfRefusalKind::UnsupportedFilter:
            return u"ファイルの変更が必要な部分が、このツールでは書き戻せない方式で圧縮されています。";
        case TPdfRefusalKind::Encrypted: return u"ファイルの変更が必要な部分が暗号化されています。";
        case TPdfRefusalKind::Signed: return u"電子署名されたファイルのため、変更すると署名が無効になります。";
        case TPdfRefusalKind::TooLarge: return u"ファイルが大きすぎるため変換できません。";
        case TPdfRefusalKind::Changed: return u"ファイルを読み込んだ後に、ほかのプログラムがファイルを変更しました。";
        case TPdfRefusalKind::Unwritable: return u"変換したファイルを書き込めませんでした。";
    }
    return u"ファイルを変換できませんでした。";
}

UnicodeString Line(const char16_t* label, const UnicodeString& path) { return label + DisplayText(path); }

}  // namespace

UnicodeString DisplayText(const UnicodeString& text) {
    // Undecodable bytes of a name first, then control characters, which
    // would break the box's lines.
    UnicodeString shown = text.Shown();
    // Indices run from 1 to Length(); each control unit is replaced in place, one for one, so the
    // length never changes.
    for (int i = 1; i <= shown.Length(); ++i)
        if (IsControl(shown[i])) shown[i] = Replacement;
    return shown;
}

UnicodeString RefusalReason(const TPdfRefusal& refusal) {
    // A refusal that tests false gives an empty reason, so FailureText adds no line for it.
    if (!refusal) return UnicodeString();
    return KindSentence(refusal.Kind);
}

UnicodeString RefusalDetail(const TPdfRefusal& refusal) {
    if (!refusal) return UnicodeString();
    // The editor's detail is UTF-8 bytes; it is converted first and then made displayable like a
    // path.
    return DisplayText(UnicodeString::FromUtf8(refusal.Text));
}

UnicodeString FailureText(const UnicodeString& headline, const UnicodeString& path, const TPdfRefusal& refusal) {
    UnicodeString text = headline + u"\n" + DisplayText(path);
    // With a reason but no detail text, the result has three lines: headline, path, reason.
    for (const UnicodeString& line : {RefusalReason(refusal), RefusalDetail(refusal)})
        if (!line.IsEmpty()) text += u"\n" + line;
    return text;
}

UnicodeString SameNameText(const TConversionJob& job) {
    // Four lines: the fixed sentence, the refused source, the earlier source and the shared
    // output.
    return UnicodeString(u"同じ名前のファイルは同じフォルダーに保存できません\n") +
           Line(u"変換しなかったファイル: ", job.Source) + u"\n" +
           Line(u"同じ名前で保存するファイル: ", job.NameTakenBy) + u"\n" + Line(u"保存先: ", job.Output);
}

UnicodeString ReplaceQuestion(const TConversionBatch& batch, const UnicodeString& sameFolderQuestion) {
    UnicodeString text = batch.ReplacesOnlySources
                             ? sameFolderQuestion
                             : UnicodeString(u"保存先にある次のファイルを上書きしますが続行しますか?");
    // This newline and the one before each file leave an empty line under the question; with 12
    // replaced files and ListedFiles at 10, ten paths are listed and then a count of 2.
    text += u"\n";
    const int count = static_cast<int>(batch.Replaced.size());
    for (int i = 0; i < count && i < ListedFiles; ++i)
        text += u"\n" + DisplayText(batch.Replaced[static_cast<size_t>(i)]);
    if (count > ListedFiles) text += u"\nほか " + IntToStr(count - ListedFiles) + u" 件";
    return text;
}

UnicodeString SettingsNotSavedText(const std::vector<TUnsavedSettingsFile>& files) {
    UnicodeString text = u"設定を保存できませんでした";
    for (const TUnsavedSettingsFile& file : files) {
        text += u"\n" + DisplayText(file.File);
        // A reason is shown through DisplayText too, since it may carry system text or a path.
        if (!file.Reason.IsEmpty()) text += u"\n" + DisplayText(file.Reason);
    }
    return text;
}
