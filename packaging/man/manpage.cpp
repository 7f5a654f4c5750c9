// Writes the manual pages of `siops` and `siops-nuva` from a template and the programs' own help
// texts, so that what `--help` says and what `man` says are one text:
//
//   siops-manpage TEMPLATE OUTPUT VERSION DATE
//
// The template is a troff page. @VERSION@ and @DATE@ are replaced where they stand; a line holding
// only one of these names is replaced by what the help texts give:
//   @SIOPS_SYNOPSIS@   the usage line of `siops --help`
//   @SIOPS_OPTIONS@    the general options of `siops --help`
//   @SIOPS_COMMANDS@   one subsection per command: its `siops COMMAND --help`, as the user sees it
//   @NUVA_SYNOPSIS@    the usage line of `siops-nuva --help`
//   @NUVA_OPTIONS@     the options and arguments of `siops-nuva --help`
// The help texts are laid out for a terminal: a usage block, paragraphs, headings ending in ":" and
// items ("  TERM  description", continued on lines indented deeper). That layout becomes troff.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "app/messages.h"

namespace {

struct Block {
    enum Kind { Usage, Heading, Text, Item, Blank } kind;
    std::vector<std::string> lines;  // Usage, Text: the lines; Item: the description's lines
    std::string term;                // Item, Heading
};

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::size_t indentOf(const std::string& line) {
    const std::size_t n = line.find_first_not_of(' ');
    return n == std::string::npos ? line.size() : n;
}

std::string trimmed(const std::string& s) {
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::vector<Block> parseHelp(const std::string& text) {
    const std::vector<std::string> lines = splitLines(text);
    std::vector<Block> blocks;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::size_t indent = indentOf(line);
        if (line.empty()) {
            blocks.push_back({Block::Blank, {}, {}});
        } else if (line.rfind("Uso: ", 0) == 0) {
            Block b{Block::Usage, {line.substr(5)}, {}};
            while (i + 1 < lines.size() && indentOf(lines[i + 1]) >= 5 && !trimmed(lines[i + 1]).empty())
                b.lines.push_back(lines[++i].substr(5));
            blocks.push_back(b);
        } else if (indent == 2) {
            const std::string rest = line.substr(2);
            const std::size_t gap = rest.find("  ");
            Block b{Block::Item, {}, rest.substr(0, gap)};
            if (gap != std::string::npos) b.lines.push_back(trimmed(rest.substr(gap)));
            while (i + 1 < lines.size() && indentOf(lines[i + 1]) >= 4 && !trimmed(lines[i + 1]).empty())
                b.lines.push_back(trimmed(lines[++i]));
            blocks.push_back(b);
        } else if (indent == 0 && line.back() == ':' &&
                   (blocks.empty() || blocks.back().kind == Block::Blank) && i + 1 < lines.size() &&
                   indentOf(lines[i + 1]) == 2) {
            blocks.push_back({Block::Heading, {}, line});
        } else {
            if (blocks.empty() || blocks.back().kind != Block::Text) blocks.push_back({Block::Text, {}, {}});
            blocks.back().lines.push_back(trimmed(line));
        }
    }
    return blocks;
}

// Text as troff reads it literally: backslashes and hyphens escaped (an option typed from the page
// must be the ASCII hyphen-minus), a leading control character neutralised.
std::string escaped(const std::string& s) {
    std::string out;
    for (const char c : s) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

bool startsUpper(const std::string& s) { return !s.empty() && s[0] >= 'A' && s[0] <= 'Z'; }

// One word of a usage line or an item's term: options and the names in `bold` in bold, placeholders
// (PASTA, N, CÓDIGO...) in italics, brackets and bars as they are.
std::string styledWord(const std::string& word, bool bold) {
    const std::size_t b = word.find_first_not_of("[(|");
    if (b == std::string::npos) return escaped(word);
    std::size_t e = word.find_last_not_of("])|,.");
    if (e == std::string::npos || e < b) e = word.size() - 1;
    const std::string core = word.substr(b, e - b + 1);
    std::string font;
    if (bold || core[0] == '-')
        font = "\\fB";
    else if (startsUpper(core))
        font = "\\fI";
    const std::string middle = font.empty() ? escaped(core) : font + escaped(core) + "\\fR";
    return escaped(word.substr(0, b)) + middle + escaped(word.substr(e + 1));
}

std::string styledLine(const std::string& line, const std::vector<std::string>& boldNames, bool firstBold) {
    std::string out;
    std::size_t i = 0;
    bool first = true;
    while (i < line.size()) {
        if (line[i] == ' ') {
            out += ' ';
            ++i;
            continue;
        }
        std::size_t j = line.find(' ', i);
        if (j == std::string::npos) j = line.size();
        const std::string word = line.substr(i, j - i);
        bool bold = first && firstBold;
        for (const auto& n : boldNames) bold = bold || word == n;
        out += styledWord(word, bold);
        first = false;
        i = j;
    }
    return out;
}

std::vector<std::string> boldNames() {
    std::vector<std::string> names{"siops", "siops-nuva"};
    for (const auto& c : siops::cli::commands()) names.push_back(c.name);
    return names;
}

void writeUsage(std::ostream& out, const Block& b) {
    out << ".nf\n";
    for (const auto& l : b.lines) out << styledLine(l, boldNames(), false) << "\n";
    out << ".fi\n";
}

void writeItem(std::ostream& out, const Block& b) {
    out << ".TP\n" << styledLine(b.term, {}, true) << "\n";
    for (const auto& l : b.lines) out << escaped(l) << "\n";
}

// Every block of a help text; the usage block in a no-fill display.
void writeHelp(std::ostream& out, const std::vector<Block>& blocks) {
    Block::Kind previous = Block::Blank;
    for (const Block& b : blocks) {
        switch (b.kind) {
            case Block::Usage:
                out << ".PP\n";
                writeUsage(out, b);
                break;
            case Block::Heading:
                out << ".PP\n\\fB" << escaped(b.term) << "\\fR\n";
                break;
            case Block::Text:
                if (previous != Block::Text) out << ".PP\n";
                for (const auto& l : b.lines) out << escaped(l) << "\n";
                break;
            case Block::Item:
                writeItem(out, b);
                break;
            case Block::Blank:
                break;
        }
        previous = b.kind;
    }
}

std::string commandHelp(const std::vector<std::string>& args) {
    std::vector<std::string> storage{"siops"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    std::ostringstream out, err;
    const int status = siops::cli::run(static_cast<int>(argv.size()), argv.data(), out, err);
    if (status != 0 || out.str().empty()) {
        std::cerr << "siops-manpage: no help from siops";
        for (const auto& a : args) std::cerr << " " << a;
        std::cerr << "\n" << err.str();
        std::exit(1);
    }
    return out.str();
}

const Block& usageOf(const std::vector<Block>& blocks) {
    for (const Block& b : blocks)
        if (b.kind == Block::Usage) return b;
    std::cerr << "siops-manpage: a help text without its usage line\n";
    std::exit(1);
}

// The items before the first heading other than `heading`, or before the list of commands.
void writeItemsUnder(std::ostream& out, const std::vector<Block>& blocks, const std::string& heading) {
    bool inside = heading.empty();
    for (const Block& b : blocks) {
        if (b.kind == Block::Heading) inside = b.term == heading;
        if (inside && b.kind == Block::Item) writeItem(out, b);
    }
}

bool expand(std::ostream& out, const std::string& line) {
    if (line == "@SIOPS_SYNOPSIS@") {
        writeUsage(out, usageOf(parseHelp(commandHelp({"--help"}))));
    } else if (line == "@SIOPS_OPTIONS@") {
        writeItemsUnder(out, parseHelp(commandHelp({"--help"})), "Opções gerais:");
    } else if (line == "@SIOPS_COMMANDS@") {
        for (const auto& c : siops::cli::commands()) {
            out << ".SS \"siops " << c.name << "\"\n";
            writeHelp(out, parseHelp(commandHelp({c.name, "--help"})));
        }
    } else if (line == "@NUVA_SYNOPSIS@") {
        writeUsage(out, usageOf(parseHelp(siops::app::msg::nuvaUsage())));
    } else if (line == "@NUVA_OPTIONS@") {
        writeItemsUnder(out, parseHelp(siops::app::msg::nuvaUsage()), "");
    } else {
        return false;
    }
    return true;
}

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: siops-manpage TEMPLATE OUTPUT VERSION DATE\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "siops-manpage: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream page;
    for (std::string line; std::getline(in, line);) {
        if (expand(page, line)) continue;
        if (line.rfind(".\\\"", 0) != 0) {  // not a comment
            if (line.find("@SIOPS_") != std::string::npos || line.find("@NUVA_") != std::string::npos) {
                std::cerr << "siops-manpage: " << argv[1]
                          << ": a directive not on a line of its own: " << line << "\n";
                return 1;
            }
            replaceAll(line, "@VERSION@", argv[3]);
            replaceAll(line, "@DATE@", argv[4]);
        }
        page << line << "\n";
    }
    const std::string text = page.str();
    std::ofstream out(argv[2], std::ios::binary);
    out << text;
    if (!out.flush()) {
        std::cerr << "siops-manpage: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
