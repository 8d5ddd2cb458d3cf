/*
 * Turns an RTF or plain-text body into a QTextDocument and fills the [#name#] marks in it. The
 * first bytes of the file choose the reader. RTF goes through a single-pass parser that copies its
 * state at every opening brace and restores it at the closing one. Body bytes collect in a buffer,
 * are decoded with the code page of the current font, and then enter the document as a run in the
 * current format, so pending text must be flushed before that format changes. Marks are filled
 * afterwards, on a finished document, so the values keep the formatting around them.
 */
#include "printing/rtf_print.h"

#include "engine/settings.h"

#include <QColor>
#include <QFile>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cctype>
#include <climits>

namespace manudesk {

namespace {

// Lengths in RTF are twips; the document measures in 96-dpi pixels.
double twips_to_px(int twips)
{
    // Nothing on a page is wider than 22 inches.
    return std::clamp(twips, -31680, 31680) / 1440.0 * 96.0;
}

// Translates an RTF font charset into a Windows code page. 0 means the font does not decide, and
// callers then use the document's code page; a font without \fcharset (charset -1) ends up there
// too.
int code_page_of_charset(int charset)
{
    switch (charset) {
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return 0; // ANSI or default: the document's code page
    }
}

// `latin_fallback`: the bytes come from an ANSI font, which Word writes in
// Windows-1252 whatever the document's code page; others write the
// document's code page there. Whichever decodes cleanly wins.
QString decode_code_page(const QByteArray &bytes, int code_page, bool latin_fallback = false)
{
    if (bytes.isEmpty())
        return {};
    QByteArray name;
    switch (code_page) {
    case 936:
        name = "GB18030";
        break; // a superset of GBK
    case 932:
        name = "Shift_JIS";
        break;
    case 950:
        name = "Big5";
        break;
    case 949:
        name = "windows-949";
        break;
    case 65001:
        name = "UTF-8";
        break;
    default:
        // The number can come straight from \ansicpg, so the name built here may not exist; the
        // validity checks below catch that.
        name = "windows-" + QByteArray::number(code_page);
        break;
    }
    // Which encodings Qt knows by name depends on its build (without ICU there are few), hence two
    // fallbacks: windows-1252, then Latin-1, which needs no named decoder.
    QStringDecoder decoder(name.constData());
    if (!decoder.isValid())
        decoder = QStringDecoder("windows-1252");
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    // The conversion to QString is what runs the decoder, so hasError() tells something only after
    // this line. With auto the decoding would be put off.
    const QString text = decoder(bytes);
    // For example, the bytes E9 20 are no valid Shift_JIS pair, so under code page 932 they are
    // decoded again as Windows-1252 and give an e with an acute accent and a space. The inner call
    // leaves latin_fallback off, so this recurses once at most.
    if (latin_fallback && decoder.hasError() && code_page != 1252)
        return decode_code_page(bytes, 1252);
    return text;
}

// Says where the text of the current group goes. It is part of the group state, so nested groups
// inherit it and it ends with the closing brace.
enum class Destination { Text, Skip, FontTable, ColorTable };

// Character formatting as RTF states it. The defaults matter, because \plain resets to them; 24
// half-points are 12 pt.
struct CharState {
    int font = -1; // -1: the document's default font
    int half_points = 24;
    int color = 0; // 0: automatic
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
};

// Paragraph formatting, which \pard resets to these defaults. Lengths stay in twips until the
// block format is built.
struct ParaState {
    Qt::Alignment align = Qt::AlignLeft;
    int left = 0, right = 0, first = 0, before = 0, after = 0; // twips
    int line = 0;                                              // \slN: 240ths of a line with \slmult1
    bool line_multiple = false;
};

// Everything that a closing brace must undo. A setting that should end with its group belongs
// here; one for the whole document, such as the code page, belongs in the parser.
struct GroupState {
    Destination destination = Destination::Text;
    CharState ch;
    ParaState para;
    int skip_after_unicode = 1; // \ucN
};

// One entry of the font table. The charset stays -1 until \fcharset arrives.
struct Font {
    QString name;
    int charset = -1;
};

// Destinations that hold no body text.
bool is_skipped_destination(const QByteArray &word)
{
    // Names are matched whole. A field's instruction is listed but its result (\fldrslt) is not,
    // so the visible result of a field stays in the body.
    static const QList<QByteArray> words = {"stylesheet",
                                            "info",
                                            "pict",
                                            "header",
                                            "headerl",
                                            "headerr",
                                            "headerf",
                                            "footer",
                                            "footerl",
                                            "footerr",
                                            "footerf",
                                            "footnote",
                                            "annotation",
                                            "fldinst",
                                            "object",
                                            "objdata",
                                            "listtable",
                                            "listoverridetable",
                                            "revtbl",
                                            "rsidtbl",
                                            "xmlnstbl",
                                            "themedata",
                                            "colorschememapping",
                                            "latentstyles",
                                            "datastore",
                                            "pgdsctbl",
                                            "filetbl",
                                            "nonshppict",
                                            "pn",
                                            "bkmkstart",
                                            "bkmkend",
                                            "xe",
                                            "tc",
                                            "txe",
                                            "rxe",
                                            "atnid",
                                            "atnauthor",
                                            "generator",
                                            "template",
                                            "userprops",
                                            "private",
                                            "comment",
                                            "doccomm",
                                            "title",
                                            "subject",
                                            "author",
                                            "operator",
                                            "keywords",
                                            "buptim",
                                            "printim",
                                            "creatim",
                                            "revtim"};
    return words.contains(word);
}

// Text passes through two buffers: bytes_ holds undecoded bytes and text_ holds decoded characters
// of the same run. Both belong to the character format now in state_, so call flush_run() before
// changing state_.ch or the destination, or the text takes on the wrong font, code page or format.
class RtfParser {
public:
    RtfParser(const QByteArray &in, QTextDocument &doc) : in_(in), doc_(doc), cursor_(&doc) {}

    void run()
    {
        doc_.clear();
        cursor_ = QTextCursor(&doc_);
        const qsizetype n = in_.size();
        while (pos_ < n) {
            const char c = in_.at(pos_);
            if (c == '{') {
                ++pos_;
                flush_run();
                stack_.append(state_);
                skip_fallback_ = 0;
            } else if (c == '}') {
                ++pos_;
                // Must come before end_group(): in "{\b one} two" the word "one" has to be
                // inserted while bold is still set.
                flush_run();
                end_group();
                // Once the outermost group is closed, whatever follows it is ignored.
                if (stack_.isEmpty() && done_)
                    break;
            } else if (c == '\\') {
                control();
            } else {
                ++pos_;
                // Line breaks in the file only wrap the source; paragraphs come from \par. Nothing
                // is flushed here, so a two-byte character may be split across lines.
                if (c == '\r' || c == '\n')
                    continue;
                if (c == '\t') {
                    flush_run();
                    text_unicode(u'\t');
                    continue;
                }
                text_byte(c);
            }
        }
        // Text is still pending here when the input ends without its closing brace, as in a file
        // that was cut short.
        flush_run();
        apply_block_format();
    }

private:
    void end_group()
    {
        skip_fallback_ = 0;
        // A closing brace with no open group ends the document instead of taking from an empty
        // stack.
        if (stack_.isEmpty()) {
            done_ = true;
            return;
        }
        // Covers a font entry whose name has no closing semicolon. It must be tested before the
        // outer state, with its own destination, comes back.
        if (state_.destination == Destination::FontTable)
            finish_font_name();
        state_ = stack_.takeLast();
        if (stack_.isEmpty())
            done_ = true;
    }

    // Reads one control word or symbol, with pos_ on the backslash. "\fs28 Hi" gives the word fs
    // with parameter 28 and leaves "Hi" as text; "\li-720" gives li with -720.
    void control()
    {
        ++pos_; // the backslash
        if (pos_ >= in_.size())
            return;
        const char c = in_.at(pos_);
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++pos_;
            symbol(c);
            return;
        }
        QByteArray word;
        while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_.at(pos_))) && word.size() < 32)
            word.append(in_.at(pos_++));
        bool has_param = false;
        bool negative = false;
        long long param = 0;
        if (pos_ < in_.size() && in_.at(pos_) == '-') {
            negative = true;
            ++pos_;
        }
        int digits = 0;
        while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_.at(pos_)))) {
            // Digits after the tenth are consumed but not added, so param cannot overflow. The
            // largest value, 9999999999, is clamped to INT_MAX below.
            if (digits++ < 10)
                param = param * 10 + (in_.at(pos_) - '0');
            has_param = true;
            ++pos_;
        }
        if (negative)
            param = -param;
        // One space ends the control word and belongs to it; a second space is text.
        if (pos_ < in_.size() && in_.at(pos_) == ' ')
            ++pos_;
        control_word(word, has_param, int(std::clamp<long long>(param, INT_MIN, INT_MAX)));
    }

    // Handles a backslash followed by a non-letter; pos_ is already past that character.
    void symbol(char c)
    {
        switch (c) {
        case '\'': {
            if (pos_ + 2 > in_.size())
                return;
            bool ok = false;
            // The byte is buffered, not decoded alone, because a character may take two escapes:
            // \'93\'fa is a single Shift_JIS character.
            const int byte = in_.mid(pos_, 2).toInt(&ok, 16);
            pos_ += 2;
            if (ok)
                text_byte(char(byte));
            return;
        }
        case '\\':
        case '{':
        case '}':
            text_byte(c);
            return;
        case '~':
            text_unicode(u'\u00a0');
            return;
        case '_':
            text_unicode(u'\u2011');
            return;
        case '*':
            // Only destinations we know are read; every optional one is skipped.
            flush_run();
            state_.destination = Destination::Skip;
            return;
        // A backslash right before a line break means the same as \par.
        case '\r':
        case '\n':
            flush_run();
            paragraph();
            return;
        default:
            return; // \- optional hyphen, \| \: index marks
        }
    }

    void control_word(const QByteArray &w, bool has_param, int p)
    {
        skip_fallback_ = 0;
        // Must stay ahead of the Skip test. Binary data may contain braces and backslashes, and
        // reading them inside a skipped picture would upset the group stack.
        if (w == "bin") {
            // Binary data of a picture or object: never text.
            flush_run();
            pos_ = std::min<qsizetype>(in_.size(), pos_ + std::max(0, p));
            return;
        }
        if (state_.destination == Destination::Skip)
            return;
        // Values above 32767 are written as negative numbers: -3913 + 65536 = 61623. This returns
        // before flush_run(), so the two halves of a surrogate pair stay in one run.
        if (w == "u") {
            text_unicode(char16_t(p < 0 ? p + 65536 : p));
            skip_fallback_ = state_.skip_after_unicode;
            return;
        }
        // Words from here on may change the state, so text read so far is inserted with the old
        // one.
        flush_run();
        if (w == "fonttbl") {
            state_.destination = Destination::FontTable;
            return;
        }
        if (w == "colortbl") {
            state_.destination = Destination::ColorTable;
            red_ = green_ = blue_ = -1;
            return;
        }
        if (is_skipped_destination(w)) {
            state_.destination = Destination::Skip;
            return;
        }
        if (state_.destination == Destination::FontTable) {
            if (w == "f") {
                // In a table without inner groups the next \f also ends the previous name, which
                // must be stored before font_entry_ moves on.
                finish_font_name();
                font_entry_ = p;
                fonts_[p];
            } else if (w == "fcharset" && font_entry_ >= 0) {
                fonts_[font_entry_].charset = p;
            }
            return;
        }
        if (state_.destination == Destination::ColorTable) {
            if (w == "red")
                red_ = p;
            else if (w == "green")
                green_ = p;
            else if (w == "blue")
                blue_ = p;
            return;
        }
        const bool on = !has_param || p != 0;
        CharState &ch = state_.ch;
        ParaState &para = state_.para;
        // Words missing from this chain are ignored. Tables are flattened: \cell becomes a tab and
        // \row ends a paragraph, as \sect and \page do.
        if (w == "ansicpg")
            code_page_ = p;
        else if (w == "deff")
            default_font_ = p;
        else if (w == "uc")
            state_.skip_after_unicode = std::max(0, p);
        else if (w == "plain")
            ch = CharState();
        else if (w == "pard")
            para = ParaState();
        else if (w == "b")
            ch.bold = on;
        else if (w == "i")
            ch.italic = on;
        else if (w == "strike")
            ch.strike = on;
        else if (w == "ulnone")
            ch.underline = false;
        else if (w.startsWith("ul") && w != "ulc")
            ch.underline = on; // every kind of underline
        else if (w == "fs")
            ch.half_points = p > 0 ? std::min(p, 3276) : 24; // Word stops at 1638 pt
        else if (w == "f")
            ch.font = p;
        else if (w == "cf")
            ch.color = p;
        else if (w == "ql")
            para.align = Qt::AlignLeft;
        else if (w == "qc")
            para.align = Qt::AlignHCenter;
        else if (w == "qr")
            para.align = Qt::AlignRight;
        else if (w == "qj")
            para.align = Qt::AlignJustify;
        else if (w == "li")
            para.left = p;
        else if (w == "ri")
            para.right = p;
        else if (w == "fi")
            para.first = p;
        else if (w == "sb")
            para.before = p;
        else if (w == "sa")
            para.after = p;
        else if (w == "sl")
            para.line = p;
        else if (w == "slmult")
            para.line_multiple = on;
        else if (w == "par" || w == "sect" || w == "page" || w == "row")
            paragraph();
        else if (w == "line")
            text_unicode(QChar::LineSeparator);
        else if (w == "tab" || w == "cell")
            text_unicode(u'\t');
        else if (w == "emdash")
            text_unicode(u'\u2014');
        else if (w == "endash")
            text_unicode(u'\u2013');
        else if (w == "bullet")
            text_unicode(u'\u2022');
        else if (w == "lquote")
            text_unicode(u'\u2018');
        else if (w == "rquote")
            text_unicode(u'\u2019');
        else if (w == "ldblquote")
            text_unicode(u'\u201c');
        else if (w == "rdblquote")
            text_unicode(u'\u201d');
    }

    // The font's own charset wins; an unknown font, or one whose charset names no page, gets the
    // document's code page.
    int current_code_page(int font) const
    {
        const auto it = fonts_.constFind(font < 0 ? default_font_ : font);
        const int cp = it == fonts_.constEnd() ? 0 : code_page_of_charset(it->charset);
        return cp ? cp : code_page_;
    }

    // True when the font left the choice to the document's code page. Only then may
    // decode_code_page() retry the bytes as Windows-1252.
    bool is_ansi_font(int font) const
    {
        const auto it = fonts_.constFind(font < 0 ? default_font_ : font);
        return it == fonts_.constEnd() || code_page_of_charset(it->charset) == 0;
    }

    void text_byte(char b)
    {
        if (skip_fallback_ > 0) {
            --skip_fallback_;
            return;
        }
        switch (state_.destination) {
        case Destination::Skip:
            return;
        case Destination::FontTable:
            if (b == ';')
                finish_font_name();
            else
                name_bytes_.append(b);
            return;
        case Destination::ColorTable:
            if (b == ';') {
                // An entry without components is stored as an invalid colour, meaning automatic.
                // In "{\colortbl;\red255\green0\blue0;}" the first semicolon fills index 0 that
                // way and red lands at index 1, where \cf1 finds it.
                colors_.append(
                    red_ < 0 && green_ < 0 && blue_ < 0
                        ? QColor()
                        : QColor(std::clamp(red_, 0, 255), std::clamp(green_, 0, 255), std::clamp(blue_, 0, 255)));
                red_ = green_ = blue_ = -1;
            }
            return;
        case Destination::Text:
            bytes_.append(b);
            return;
        }
    }

    void text_unicode(char16_t u)
    {
        if (state_.destination == Destination::FontTable) {
            // The bytes before this character are decoded first, so a name that mixes both forms
            // keeps its order.
            name_text_ += decode_code_page(name_bytes_, current_code_page(font_entry_));
            name_bytes_.clear();
            name_text_ += QChar(u);
            return;
        }
        if (state_.destination != Destination::Text)
            return;
        // Earlier bytes must be decoded into text_ first, or this character would overtake them.
        flush_bytes();
        text_ += QChar(u);
    }

    // Stores the collected name under font_entry_. Decoding waits until now because \fcharset has
    // to be known. A semicolon, the next \f and the end of a group can all call this for one font;
    // a repeat finds empty buffers and leaves the name alone.
    void finish_font_name()
    {
        if (font_entry_ >= 0 && (!name_bytes_.isEmpty() || !name_text_.isEmpty())) {
            const int cp = code_page_of_charset(fonts_.value(font_entry_).charset);
            QString name = name_text_ + decode_code_page(name_bytes_, cp ? cp : code_page_);
            fonts_[font_entry_].name = name.trimmed();
        }
        name_bytes_.clear();
        name_text_.clear();
    }

    void flush_bytes()
    {
        if (bytes_.isEmpty())
            return;
        // The whole stretch is decoded at once so that multi-byte characters stay together, and
        // with the font that was current when it was read.
        text_ += decode_code_page(bytes_, current_code_page(state_.ch.font), is_ansi_font(state_.ch.font));
        bytes_.clear();
    }

    QTextCharFormat char_format() const
    {
        const CharState &ch = state_.ch;
        QTextCharFormat f;
        const QString family = fonts_.value(ch.font < 0 ? default_font_ : ch.font).name;
        if (!family.isEmpty())
            f.setFontFamilies(QStringList{family});
        f.setFontPointSize(ch.half_points / 2.0);
        f.setFontWeight(ch.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(ch.italic);
        f.setFontUnderline(ch.underline);
        f.setFontStrikeOut(ch.strike);
        // Index 0, an index beyond the table and an automatic entry all leave the foreground
        // unset, so the default text colour applies.
        if (ch.color > 0 && ch.color < colors_.size() && colors_.at(ch.color).isValid())
            f.setForeground(colors_.at(ch.color));
        return f;
    }

    void flush_run()
    {
        flush_bytes();
        if (text_.isEmpty())
            return;
        cursor_.insertText(text_, char_format());
        text_.clear();
    }

    void apply_block_format()
    {
        const ParaState &p = state_.para;
        QTextBlockFormat f;
        f.setAlignment(p.align);
        f.setLeftMargin(twips_to_px(p.left));
        f.setRightMargin(twips_to_px(p.right));
        f.setTextIndent(twips_to_px(p.first));
        f.setTopMargin(twips_to_px(p.before));
        f.setBottomMargin(twips_to_px(p.after));
        // \sl360\slmult1 gives 360 * 100 / 240 = 150 percent. Without \slmult1, or with a negative
        // value, the normal line height stays.
        if (p.line_multiple && p.line > 0)
            f.setLineHeight(p.line * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        cursor_.setBlockFormat(f);
        // An empty paragraph keeps the height of its font.
        cursor_.setBlockCharFormat(char_format());
    }

    // The block is formatted when its paragraph ends, with the settings in force at that moment.
    // The new block starts with the same format until its own end sets it again.
    void paragraph()
    {
        if (state_.destination != Destination::Text)
            return;
        flush_run();
        apply_block_format();
        cursor_.insertBlock();
    }

    // Held by value because read_rtf() passes a temporary; the document is only referenced and
    // must outlive the parser.
    const QByteArray in_;
    QTextDocument &doc_;
    QTextCursor cursor_;
    qsizetype pos_ = 0;
    bool done_ = false;
    GroupState state_;
    QList<GroupState> stack_;
    // Keyed by the \f number, which need not be consecutive.
    QHash<int, Font> fonts_;
    QList<QColor> colors_;
    int default_font_ = 0;
    int code_page_ = 1252;
    // The font table entry being read; -1 before the first \f, when collected name bytes are
    // thrown away.
    int font_entry_ = -1;
    // Components of the colour being read; -1 means not given.
    int red_ = -1, green_ = -1, blue_ = -1;
    int skip_fallback_ = 0;
    QByteArray bytes_;
    QString text_;
    QByteArray name_bytes_;
    QString name_text_;
};

// Leading whitespace is allowed; read_rtf() trims it as well, so the parser starts on the brace.
bool looks_like_rtf(const QByteArray &bytes)
{
    return bytes.trimmed().startsWith("{\\rtf");
}

} // namespace

// Replaces the content of doc, or leaves it untouched when the bytes are not RTF. Damaged RTF
// still counts as success, with whatever text could be read.
Outcome read_rtf(const QByteArray &rtf, QTextDocument &doc)
{
    if (!looks_like_rtf(rtf)) {
        return Outcome::failure(QStringLiteral("not an RTF document"));
    }
    RtfParser parser(rtf.trimmed(), doc);
    parser.run();
    return Outcome::success();
}

// On failure doc keeps its old content. Bytes beyond the read limit are ignored, and RTF cut off
// there is parsed up to the cut.
Outcome read_body_document(const QString &path, QTextDocument &doc)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        return Outcome::failure(f.errorString());
    }
    // A body is a page or two; pictures make an RTF file larger, not much more.
    const QByteArray bytes = f.read(32 * 1024 * 1024);
    if (looks_like_rtf(bytes))
        return read_rtf(bytes, doc);
    doc.setPlainText(IniFile::decode_bytes(bytes));
    return Outcome::success();
}

// Works block by block on the joined text, so a mark is found even when its characters differ in
// format, but not when it spans two paragraphs. Matches are gathered before anything is replaced,
// so a mark inside a one-line value is not expanded in turn.
void fill_placeholders(QTextDocument &doc, const QMap<QString, QString> &values)
{
    // A name needs at least one character and cannot contain brackets or #, so "[##]" is plain
    // text.
    static const QRegularExpression mark(QStringLiteral("\\[#([^\\[\\]#]+)#\\]"));
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        QList<QRegularExpressionMatch> matches;
        auto it = mark.globalMatch(text);
        while (it.hasNext())
            matches.append(it.next());
        // From the back, so earlier positions stay valid.
        for (auto m = matches.crbegin(); m != matches.crend(); ++m) {
            const QString name = m->captured(1);
            if (!values.contains(name))
                continue;
            QTextCursor c(&doc);
            // charFormat() describes the character before the cursor, hence the + 1. With the
            // block at 10 and the mark at 4, position 15 reads the format of the "[" at 14;
            // position 14 would read the character ahead of the mark.
            c.setPosition(block.position() + int(m->capturedStart()) + 1);
            const QTextCharFormat format = c.charFormat();
            c.setPosition(block.position() + int(m->capturedStart()));
            c.setPosition(block.position() + int(m->capturedEnd()), QTextCursor::KeepAnchor);
            // Inserting over the selection replaces the mark, and an empty value simply removes
            // it. The whole value takes the format of the opening bracket.
            c.insertText(values.value(name), format);
        }
    }
}

} // namespace manudesk
