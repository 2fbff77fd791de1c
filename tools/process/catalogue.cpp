#include "tools/process/catalogue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "platform/dos/host_file.h"
#include "tools/process/art_html.h"
#include "tools/toolcli/machine_listing.h"

namespace zipnav::process {

namespace fs = std::filesystem;

namespace {

constexpr const char* kStyleSheet = "catalogue.css";
constexpr const char* kScript = "catalogue.js";
// Each directory's facts for index.html; other runs into the same OUTDIR leave theirs.
constexpr const char* kSummaryPrefix = "d-";
constexpr const char* kSummaryExt = ".summary";
constexpr const char* kSummaryHeader = "zipnav-catalogue 2";

constexpr const char* kCss = R"(body{background:#000;color:#aaa;font:15px/1.35 monospace;margin:1em 2em}
a{color:#5ff}a:visited{color:#f5f}h1,h2,h3{color:#ff5;font-weight:normal}
table{border-collapse:collapse}th{color:#fff;text-align:left;border-bottom:1px solid #555}
td,th{padding:.2em .8em .2em 0;vertical-align:top}td.num,th.num{text-align:right}
pre.art{margin:0;background:#000;color:#aaa;font-family:"Perfect DOS VGA 437","Px437 IBM VGA8",monospace;line-height:1.1}
.clean{color:#5f5}.damaged{color:#f55}.cannot-verify,.warning{color:#ff5}
input[type=search]{font:inherit;background:#00a;color:#fff;border:1px solid #aaa;width:40em;max-width:100%;margin:.5em 0}
nav.pages a,nav.pages strong{margin-right:.6em}.contents{margin-left:1em}
)";

// Filters the list as the user types; the other pages of a directory through its index.
// Builds nodes with textContent only: no text from an archive becomes markup.
constexpr const char* kJs = R"((function () {
  'use strict';
  var box = document.getElementById('search');
  var list = document.getElementById('list');
  if (!box || !list) return;
  box.hidden = false;
  var rows = Array.prototype.slice.call(list.tBodies[0].rows);
  var texts = rows.map(function (row) { return row.textContent.toLowerCase(); });
  var indexFile = box.getAttribute('data-index');
  var results = document.getElementById('results');
  var index = null, loading = false;
  function cell(row, text, href) {
    var td = row.insertCell(-1);
    if (!href) { td.textContent = text; return td; }
    var a = document.createElement('a');
    a.href = href;
    a.textContent = text;
    td.appendChild(a);
    return td;
  }
  function show(query) {
    var body = results.tBodies[0];
    while (body.rows.length) body.deleteRow(0);
    var shown = 0;
    for (var i = 0; i < index.length && shown < 500; ++i) {
      var e = index[i];
      if ((e[0] + '\n' + e[3]).toLowerCase().indexOf(query) < 0) continue;
      var row = body.insertRow(-1);
      cell(row, e[0], e[1]);
      cell(row, 'contents', e[2]);
      var pre = document.createElement('pre');
      pre.className = 'art';
      pre.textContent = e[3];
      row.insertCell(-1).appendChild(pre);
      ++shown;
    }
    list.hidden = true;
    results.hidden = false;
  }
  function filter() {
    var query = box.value.trim().toLowerCase();
    if (indexFile && query) {
      if (index) return show(query);
      if (loading) return;
      loading = true;
      var script = document.createElement('script');
      script.src = indexFile;
      script.onload = function () { index = window.zipnavIndex || []; filter(); };
      document.head.appendChild(script);
      return;
    }
    if (results) results.hidden = true;
    list.hidden = false;
    rows.forEach(function (row, i) { row.hidden = query !== '' && texts[i].indexOf(query) < 0; });
  }
  box.addEventListener('input', filter);
})();
)";

// A stable name for a path, the same on every run and every shard.
std::string Id(std::string_view text) {
  uint64_t hash = 1469598103934665603ull;
  for (const char c : text) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
  return out;
}

fs::path Absolute(const fs::path& path) {
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? fs::absolute(path).lexically_normal() : canonical;
}

// A relative link from OUTDIR to a file, every byte but the unreserved ones %-encoded.
std::string Href(const fs::path& outdir, const fs::path& target) {
  const fs::path relative = Absolute(target).lexically_relative(Absolute(outdir));
  std::string out;
  for (const fs::path& part : relative) {
    if (!out.empty()) out += '/';
    for (const char c : part.string()) {
      const uint8_t b = static_cast<uint8_t>(c);
      if (std::isalnum(b) || c == '-' || c == '.' || c == '_' || c == '~') {
        out += c;
      } else {
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", b);
        out += escaped;
      }
    }
  }
  return out;
}

std::string SizeText(uint64_t size) {
  std::string digits = std::to_string(size), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string DateText(std::time_t when) {
  std::tm local{};
  if (!localtime_r(&when, &local)) return "";
  char out[24];
  std::strftime(out, sizeof out, "%Y-%m-%d %H:%M", &local);
  return out;
}

std::string KindText(const std::string& type) { return type == "lzh" ? "LZH" : type == "arj" ? "ARJ" : type == "arc" ? "ARC" : "ZIP"; }

std::string VerdictCell(const std::string& test) {
  if (test.empty()) return "<td></td>";
  std::string css = test;
  std::replace(css.begin(), css.end(), ' ', '-');
  return "<td class=\"" + EscapeHtml(css) + "\">" + EscapeHtml(test) + "</td>";
}

std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'self'; "
         "style-src 'self'; base-uri 'none'; form-action 'none'\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         title + "</title>\n<link rel=\"stylesheet\" href=\"" + kStyleSheet + "\">\n</head>\n<body>\n" + body +
         "<script src=\"" + kScript + "\"></script>\n</body>\n</html>\n";
}

// The name as a page shows it: the host name, CP437 where it is not UTF-8.
std::string NameHtml(const fs::path& path) { return EscapeHtml(path.filename().string()); }

std::string Art(const std::string& text) { return "<pre class=\"art\">" + ArtHtml(text) + "</pre>"; }

class Writer {
 public:
  explicit Writer(fs::path outdir) : outdir_(std::move(outdir)) {}
  CatalogueResult& result() { return result_; }

  // Replaces the file by one rename when its text changed; leaves it alone otherwise.
  dos::Result<void> Write(const std::string& name, const std::string& text) {
    const fs::path target = outdir_ / name;
    if (Same(target, text)) {
      ++result_.unchanged;
      return {};
    }
    std::string temp = (outdir_ / ".zipnav-catalogue.XXXXXX").string();
    const int fd = mkstemp(temp.data());
    if (fd < 0) return dos::Failure{"cannot write in " + outdir_.string() + ": " + std::strerror(errno)};
    dos::HostFile file(fd);
    fchmod(fd, 0644);
    if (!dos::WriteAll(fd, text.data(), text.size()) || !file.Close() || rename(temp.c_str(), target.c_str()) != 0) {
      const std::string why = dos::HostErrorText(errno);
      unlink(temp.c_str());
      return dos::Failure{"cannot write " + target.string() + ": " + why};
    }
    ++result_.written;
    return {};
  }

 private:
  static bool Same(const fs::path& path, const std::string& text) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) != text.size())
      return false;
    std::ifstream in(path, std::ios::binary);
    std::string old(text.size(), '\0');
    return in.read(old.data(), static_cast<std::streamsize>(old.size())) && old == text;
  }

  fs::path outdir_;
  CatalogueResult result_;
};

struct Directory {
  std::string shown;  // as the archives' paths name it
  fs::path absolute;
  std::vector<const CatalogueArchive*> archives;
};

struct Summary {
  std::string shown, first_page;
  uint64_t archives = 0, bytes = 0, clean = 0, damaged = 0, warning = 0, cannot = 0;
  bool tested = false;
  std::vector<std::string> files;
};

std::string SummaryText(const Summary& s) {
  std::ostringstream out;
  out << kSummaryHeader << '\n'
      << s.archives << ' ' << s.bytes << ' ' << s.clean << ' ' << s.damaged << ' ' << s.warning << ' ' << s.cannot << ' '
      << s.tested << '\n'
      << s.first_page << '\n';
  for (const std::string& file : s.files) out << file << ' ';
  out << '\n' << s.shown << '\n';
  return out.str();
}

std::optional<Summary> ReadSummary(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string header, files;
  Summary s;
  if (!std::getline(in, header) || header != kSummaryHeader) return std::nullopt;
  if (!(in >> s.archives >> s.bytes >> s.clean >> s.damaged >> s.warning >> s.cannot >> s.tested)) return std::nullopt;
  in.ignore(1);
  if (!std::getline(in, s.first_page) || !std::getline(in, files)) return std::nullopt;
  std::istringstream names(files);
  for (std::string name; names >> name;) s.files.push_back(name);
  std::getline(in, s.shown);
  return s;
}

// The names this catalogue makes, and only those: a summary's list never removes another file.
bool OwnName(const std::string& name) {
  const bool page = (name.starts_with("a-") || name.starts_with("d-")) &&
                    (name.ends_with(".html") || name.ends_with(".js"));
  return page && name.find('/') == std::string::npos && name.find("..") == std::string::npos;
}

std::string ArchivePage(const CatalogueArchive& a, const CatalogueSettings& settings, const std::string& back,
                        const std::string& folder) {
  const std::string name = NameHtml(a.path);
  std::string body = "<h1>" + name + "</h1>\n<p><a href=\"" + back + "\">" + EscapeHtml(folder) +
                     "</a> &middot; <a href=\"" + Href(settings.outdir, a.path) + "\">download</a></p>\n";
  body += "<table class=\"facts\"><tr><th>Size</th><td>" + SizeText(a.size) + " bytes</td></tr><tr><th>Date</th><td>" +
          DateText(a.mtime) + "</td></tr><tr><th>Kind</th><td>" + KindText(a.type) + "</td></tr>";
  if (!a.test.empty()) body += "<tr><th>Test</th>" + VerdictCell(a.test) + "</tr>";
  body += "</table>\n<h2>Description</h2>\n" +
          (a.has_description ? Art(a.description) : std::string("<p>No FILE_ID.DIZ</p>")) + "\n";
  const ArchiveContents& c = a.contents;
  if (!c.comment.empty()) body += "<h2>Comment</h2>\n" + Art(c.comment) + "\n";
  body += "<h2>Members</h2>\n<table id=\"members\"><thead><tr><th>Name</th><th class=\"num\">Size</th><th>Date</th>"
          "<th>Method</th><th>CRC</th></tr></thead><tbody>\n";
  for (const ContentMember& m : c.members)
    body += "<tr><td>" + EscapeHtml(m.name) + "</td><td class=\"num\">" + (m.directory ? "" : SizeText(m.size)) +
            "</td><td>" + DateText(m.mtime) + "</td><td>" + EscapeHtml(m.method) + "</td><td>" + EscapeHtml(m.crc) +
            "</td></tr>\n";
  body += "</tbody></table>\n";
  if (!c.problem.empty()) body += "<p class=\"damaged\">" + EscapeHtml(c.problem) + "</p>\n";
  if (!c.texts.empty()) {
    body += "<h2>Text files</h2>\n";
    for (const TextMember& t : c.texts)
      body += "<h3>" + EscapeHtml(t.name) + "</h3>\n" +
              (t.too_large ? std::string("<p>too large to view</p>") : Art(t.text)) + "\n";
  }
  return Page(name, body);
}

std::string PageName(const std::string& dir_id, size_t page) {
  return kSummaryPrefix + dir_id + (page ? "-" + std::to_string(page + 1) : "") + ".html";
}

dos::Result<void> WriteDirectory(Writer& writer, const CatalogueSettings& settings, const Directory& dir) {
  const std::string dir_id = Id(dir.absolute.string());
  const size_t pages = std::max<size_t>(1, (dir.archives.size() + settings.page_size - 1) / settings.page_size);
  Summary summary;
  summary.shown = dir.shown;
  summary.tested = settings.tested;
  summary.first_page = PageName(dir_id, 0);
  std::string index = "window.zipnavIndex=[\n";
  for (const CatalogueArchive* a : dir.archives) {
    ++summary.archives;
    summary.bytes += a->size;
    summary.clean += a->test == "clean";
    summary.damaged += a->test == "damaged";
    summary.warning += a->test == "warning";
    summary.cannot += a->test == "cannot verify";
  }
  for (size_t page = 0; page < pages; ++page) {
    std::string nav;
    if (pages > 1) {
      nav = "<nav class=\"pages\">Pages: ";
      for (size_t p = 0; p < pages; ++p)
        nav += p == page ? "<strong>" + std::to_string(p + 1) + "</strong>"
                         : "<a href=\"" + PageName(dir_id, p) + "\">" + std::to_string(p + 1) + "</a>";
      nav += "</nav>\n";
    }
    std::string body = "<h1>" + EscapeHtml(dir.shown) + "</h1>\n<p>" + SizeText(summary.archives) +
                       " archives, " + SizeText(summary.bytes) + " bytes";
    if (settings.tested)
      body += "; " + SizeText(summary.clean) + " clean, " + SizeText(summary.damaged) + " damaged, " +
              SizeText(summary.warning) + " with a warning, " + SizeText(summary.cannot) + " cannot verify";
    body += " &middot; <a href=\"index.html\">all directories</a></p>\n";
    body += "<input type=\"search\" id=\"search\" placeholder=\"Search names and descriptions\" "
            "aria-label=\"Search names and descriptions\" hidden" +
            (pages > 1 ? std::string(" data-index=\"") + kSummaryPrefix + dir_id + ".js\"" : std::string()) + ">\n" + nav;
    body += "<table id=\"list\"><thead><tr><th>Name</th><th class=\"num\">Size</th><th>Date</th><th>Kind</th>" +
            std::string(settings.tested ? "<th>Test</th>" : "") + "<th>Description</th></tr></thead><tbody>\n";
    const size_t first = page * settings.page_size;
    const size_t end = std::min(dir.archives.size(), first + settings.page_size);
    for (size_t i = first; i < end; ++i) {
      const CatalogueArchive& a = *dir.archives[i];
      const std::string archive_page = "a-" + Id(Absolute(a.path).string()) + ".html";
      const std::string href = Href(settings.outdir, a.path);
      body += "<tr><td><a href=\"" + href + "\">" + NameHtml(a.path) + "</a><br><a class=\"contents\" href=\"" +
              archive_page + "\">contents</a></td><td class=\"num\">" + SizeText(a.size) + "</td><td>" +
              DateText(a.mtime) + "</td><td>" + KindText(a.type) + "</td>" +
              (settings.tested ? VerdictCell(a.test) : std::string()) + "<td>" +
              (a.has_description ? Art(a.description) : std::string()) + "</td></tr>\n";
      if (const dos::Result<void> done =
              writer.Write(archive_page, ArchivePage(a, settings, PageName(dir_id, page), dir.shown));
          !done)
        return done;
      summary.files.push_back(archive_page);
      index += "[" + tools::JsonString(a.path.filename().string()) + "," + tools::JsonString(href) + "," + tools::JsonString(archive_page) + "," +
               tools::JsonString(a.has_description ? ArtText(a.description) : std::string()) + "],\n";
    }
    body += "</tbody></table>\n";
    if (pages > 1)
      body += "<table id=\"results\" hidden><thead><tr><th>Name</th><th></th><th>Description</th></tr></thead>"
              "<tbody></tbody></table>\n" + nav;
    if (const dos::Result<void> done = writer.Write(PageName(dir_id, page), Page(EscapeHtml(dir.shown), body)); !done)
      return done;
    summary.files.push_back(PageName(dir_id, page));
  }
  if (pages > 1) {
    // "</" never ends a script, whatever a name holds.
    std::string safe;
    for (size_t i = 0; i < index.size(); ++i) safe += index[i] == '<' ? std::string("\\u003c") : std::string(1, index[i]);
    safe += "];\n";
    if (const dos::Result<void> done = writer.Write(kSummaryPrefix + dir_id + ".js", safe); !done) return done;
    summary.files.push_back(kSummaryPrefix + dir_id + ".js");
  }
  // Pages of archives that are gone, from the last run over this directory.
  const std::string summary_name = kSummaryPrefix + dir_id + kSummaryExt;
  if (const std::optional<Summary> old = ReadSummary(settings.outdir / summary_name)) {
    const std::set<std::string> kept(summary.files.begin(), summary.files.end());
    for (const std::string& file : old->files)
      if (OwnName(file) && !kept.count(file) && unlink((settings.outdir / file).c_str()) == 0) ++writer.result().removed;
  }
  return writer.Write(summary_name, SummaryText(summary));
}

dos::Result<void> WriteIndex(Writer& writer, const fs::path& outdir) {
  std::vector<Summary> summaries;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(outdir, ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(kSummaryPrefix) || !name.ends_with(kSummaryExt)) continue;
    if (std::optional<Summary> s = ReadSummary(entry.path())) summaries.push_back(std::move(*s));
  }
  std::sort(summaries.begin(), summaries.end(), [](const Summary& a, const Summary& b) { return a.shown < b.shown; });
  const bool tested = std::any_of(summaries.begin(), summaries.end(), [](const Summary& s) { return s.tested; });
  std::string body =
      "<h1>File areas</h1>\n<input type=\"search\" id=\"search\" placeholder=\"Search directories\" "
      "aria-label=\"Search directories\" hidden>\n<table id=\"list\"><thead><tr><th>Directory</th>"
      "<th class=\"num\">Archives</th><th class=\"num\">Bytes</th>" +
      std::string(tested ? "<th class=\"num\">Clean</th><th class=\"num\">Damaged</th><th class=\"num\">Warning</th>"
                           "<th class=\"num\">Cannot verify</th>" : "") +
      "</tr></thead><tbody>\n";
  for (const Summary& s : summaries) {
    if (!OwnName(s.first_page)) continue;
    body += "<tr><td><a href=\"" + s.first_page + "\">" + EscapeHtml(s.shown) + "</a></td><td class=\"num\">" +
            SizeText(s.archives) + "</td><td class=\"num\">" + SizeText(s.bytes) + "</td>";
    if (tested)
      body += s.tested ? "<td class=\"num\">" + SizeText(s.clean) + "</td><td class=\"num\">" + SizeText(s.damaged) +
                             "</td><td class=\"num\">" + SizeText(s.warning) + "</td><td class=\"num\">" +
                             SizeText(s.cannot) + "</td>"
                       : "<td></td><td></td><td></td><td></td>";
    body += "</tr>\n";
  }
  body += "</tbody></table>\n";
  return writer.Write("index.html", Page("File areas", body));
}

}  // namespace

void ReadAllContents(std::vector<CatalogueArchive>& archives, int threads) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next++) < archives.size();) archives[i].contents = ReadContents(archives[i].path, archives[i].type);
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();
}

dos::Result<CatalogueResult> WriteCatalogue(const CatalogueSettings& settings, std::vector<CatalogueArchive> archives) {
  std::error_code ec;
  fs::create_directories(settings.outdir, ec);
  if (!fs::is_directory(settings.outdir, ec)) return dos::Failure{settings.outdir.string() + " cannot be made a folder"};
  Writer writer(settings.outdir);
  std::map<fs::path, Directory> dirs;
  for (const CatalogueArchive& a : archives) {
    const fs::path absolute = Absolute(a.path).parent_path();
    Directory& dir = dirs[absolute];
    if (dir.archives.empty()) {
      const fs::path parent = a.path.parent_path().lexically_normal();
      // "." says nothing on a page read elsewhere: the folder is named in full then.
      dir.shown = parent.empty() || parent == "." ? absolute.string() : parent.string();
      // The summary keeps it on one line.
      std::replace_if(dir.shown.begin(), dir.shown.end(), [](char c) { return c == '\n' || c == '\r'; }, '?');
      dir.absolute = absolute;
    }
    dir.archives.push_back(&a);
  }
  for (auto& [path, dir] : dirs) {
    std::sort(dir.archives.begin(), dir.archives.end(), [](const CatalogueArchive* x, const CatalogueArchive* y) {
      return x->path.filename() < y->path.filename();
    });
    if (const dos::Result<void> done = WriteDirectory(writer, settings, dir); !done) return dos::Failure{done.message()};
  }
  if (const dos::Result<void> done = writer.Write(kStyleSheet, kCss + PaletteCss()); !done) return dos::Failure{done.message()};
  if (const dos::Result<void> done = writer.Write(kScript, kJs); !done) return dos::Failure{done.message()};
  // Shards writing into one OUTDIR each rebuild the index from every summary; one at a time,
  // so the last to finish lists them all.
  const int lock = open((settings.outdir / ".zipnav-catalogue.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (lock >= 0) flock(lock, LOCK_EX);
  const dos::Result<void> indexed = WriteIndex(writer, settings.outdir);
  if (lock >= 0) close(lock);
  if (!indexed) return dos::Failure{indexed.message()};
  return writer.result();
}

}  // namespace zipnav::process
