// The archive search of a Zorvik site: search.html?q=WORDS lists every utterance
// line, of every page, that holds all the words, newest page first.
//
// The data lies in search/ as scripts that call zorvikSearch.newest(), .pages(),
// .lexicon(), .words(), .text() and .plain(): a page opened from the disk may read no
// file, but it may run scripts. The pages fall in segments, newest first: the month of
// the newest page, then each year. search/newest.js holds that month: its pages
// (oldest first: a page's number is its place) and its words, each as "WORD:N,N",
// separated by blanks. search/pages.js lists the years, each with its pages and the
// beginnings of its words (their first two letters, or three); search/YEAR/KEY.js
// holds the year's words that begin with KEY, each with the numbers of the pages that
// hold it.
// search/MONTH/p-PAGE.js holds a page's body lines in Windows-1250, one to a line, a
// date and time line marked by a leading byte 1, a character that Windows-1250 lacks
// written as byte 2, its number in decimal and ";"; in the years stored as tokens, the
// frequent ones numbers into search/lexicon.js. Everything but search/newest.js is
// raw-deflated and in base64. The hits are shown in batches, newest first.
"use strict";

var zorvikSearch = (function () {
  var waiting = {};
  var early = {}; // what the page's own script elements handed over before it was asked for
  var trace = [];

  function settle(id, payload) {
    var entry = waiting[id];
    if (entry) {
      delete waiting[id];
      entry.resolve(payload);
    } else {
      early[id] = payload;
    }
  }

  // search.html names these itself, so that the browser reads them while it reads the
  // page; a file missing there calls missing().
  var ofThePage = { newest: true, pages: true, lexicon: true };

  // Runs the script at path, which hands its payload to settle(id); a missing file
  // gives null.
  function load(path, id) {
    if (Object.prototype.hasOwnProperty.call(early, id)) {
      trace.push(path);
      return Promise.resolve(early[id]);
    }
    return new Promise(function (resolve) {
      waiting[id] = { resolve: resolve };
      if (ofThePage[id]) {
        trace.push(path);
        return;
      }
      var script = document.createElement("script");
      script.src = path;
      script.onload = script.onerror = function () {
        script.remove();
        settle(id, null);
      };
      trace.push(path);
      document.head.appendChild(script);
    });
  }

  function inflate(base64) {
    if (base64 === null) return Promise.resolve(null);
    var binary = atob(base64);
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    // Straight through the stream: a Blob or a Response would take the bytes through
    // the browser's other processes.
    var stream = new DecompressionStream("deflate-raw");
    var writer = stream.writable.getWriter();
    // Damaged data fails the reading below as well, which reports it.
    writer.write(bytes).catch(function () {});
    writer.close().catch(function () {});
    var reader = stream.readable.getReader();
    var parts = [], size = 0;
    function next() {
      return reader.read().then(function (chunk) {
        if (!chunk.done) {
          parts.push(chunk.value);
          size += chunk.value.length;
          return next();
        }
        var out = new Uint8Array(size);
        for (var i = 0, at = 0; i < parts.length; at += parts[i].length, ++i) out.set(parts[i], at);
        return out;
      });
    }
    return next();
  }

  var utf8 = new TextDecoder("utf-8");

  // Letter case and Polish diacritics do not count; as the program folds the pages.
  var plain = {
    "\u0105": "a", "\u0107": "c", "\u0119": "e", "\u0142": "l", "\u0144": "n",
    "\u00f3": "o", "\u015b": "s", "\u017a": "z", "\u017c": "z",
  };
  function foldCharacter(c) {
    var lower = c.toLowerCase();
    if (Array.from(lower).length !== 1) lower = c === "\u0130" ? "i" : c;
    return plain[lower] || lower;
  }
  function fold(text) {
    var out = "";
    for (var c of text) out += foldCharacter(c);
    return out;
  }

  var wordPattern = /[\p{L}\p{Nd}]+/gu;
  function words(text) {
    return text.match(wordPattern) || [];
  }

  // A word's or a page's name in search/: ASCII letters, digits, "." and "-" stay,
  // every other UTF-16 unit becomes "_" and four hexadecimal digits.
  function fileStem(text) {
    var out = "";
    for (var i = 0; i < text.length; ++i) {
      var c = text.charAt(i);
      if (/[A-Za-z0-9.\-]/.test(c)) out += c;
      else out += "_" + text.charCodeAt(i).toString(16).padStart(4, "0");
    }
    return out;
  }

  // A word file: each word in UTF-8, a zero byte, its number of pages and the page
  // numbers as distances, every number in 7-bit groups, lowest first.
  function decodeWords(bytes) {
    var entries = [];
    var at = 0;
    function number() {
      var value = 0;
      for (var shift = 0; at < bytes.length; shift += 7) {
        var b = bytes[at++];
        value += (b & 0x7f) * Math.pow(2, shift);
        if (!(b & 0x80)) break;
      }
      return value;
    }
    while (at < bytes.length) {
      var end = bytes.indexOf(0, at);
      if (end < 0) break;
      var word = utf8.decode(bytes.subarray(at, end));
      at = end + 1;
      var count = number();
      var pages = [];
      for (var i = 0, page = 0; i < count; ++i) {
        page += number();
        pages.push(page);
      }
      entries.push({ word: word, pages: pages });
    }
    return entries;
  }

  function stemOf(name) {
    var dot = name.lastIndexOf(".");
    return fileStem(dot < 0 ? name : name.slice(0, dot));
  }

  var cp1250 = new TextDecoder("windows-1250");
  function pageLines(bytes) {
    var text = cp1250.decode(bytes).replace(/\u0002(\d+);/g, function (all, n) {
      return String.fromCodePoint(Number(n));
    });
    var lines = text.split("\n");
    lines.pop();
    return lines.map(function (line) {
      var date = line.charAt(0) === "\u0001";
      return { text: date ? line.slice(1) : line, date: date };
    });
  }

  // search/lexicon.js: the names of the pages it was made from and a line feed, then
  // the tokens, each followed by a zero byte.
  var lexicon = [];
  function readLexicon(bytes) {
    var tokens = [];
    for (var at = bytes.indexOf(10) + 1; at > 0 && at < bytes.length;) {
      var end = bytes.indexOf(0, at);
      if (end < 0) end = bytes.length;
      tokens.push(bytes.subarray(at, end));
      at = end + 1;
    }
    return tokens;
  }

  function wordByte(b) {
    return (b >= 48 && b <= 57) || (b >= 65 && b <= 90) || (b >= 97 && b <= 122) || b >= 128;
  }

  // A text file's tokens back to its bytes: a token is a number into the lexicon (one
  // byte below 192, else two: 192 + the high bits, the low byte, of the number less
  // 192), or byte 0 or 1, its own bytes and a zero byte; a blank stands between two
  // tokens of word bytes (ASCII letters and digits, bytes from 0x80).
  function untokenize(bytes) {
    var out = new Uint8Array(bytes.length * 4 + 64);
    var n = 0;
    function put(token) {
      if (n + token.length + 1 > out.length) {
        var bigger = new Uint8Array((n + token.length + 1) * 2);
        bigger.set(out.subarray(0, n));
        out = bigger;
      }
      if (n && token.length && wordByte(out[n - 1]) && wordByte(token[0])) out[n++] = 32;
      out.set(token, n);
      n += token.length;
    }
    for (var at = 0; at < bytes.length;) {
      var b = bytes[at++];
      if (b < 2) {
        var end = bytes.indexOf(0, at);
        if (end < 0) end = bytes.length;
        put(bytes.subarray(at, end));
        at = end + 1;
      } else {
        var number = b < 192 ? b : 192 + ((b - 192) << 8) + bytes[at++];
        put(lexicon[number - 2] || new Uint8Array(0));
      }
    }
    return out.subarray(0, n);
  }

  function clean(text) {
    return text.replace(/\s+/g, " ").trim();
  }

  // A URL text fragment for line i, with the lines around it as context so that it
  // lands on this line even where the same text stands earlier in the page.
  function textFragment(lines, i) {
    function part(text) {
      return encodeURIComponent(text).replace(/-/g, "%2D").replace(/,/g, "%2C");
    }
    var directive = part(clean(lines[i].text));
    var before = i > 0 ? clean(lines[i - 1].text) : "";
    var after = i + 1 < lines.length ? clean(lines[i + 1].text) : "";
    if (before) directive = part(before) + "-," + directive;
    if (after) directive += ",-" + part(after);
    return "#:~:text=" + directive;
  }

  // The line folded at once, where every character folds to one: it holds every
  // query word somewhere if the line holds them at the beginnings of words; a quick
  // test that rules out most lines.
  var polish = /[\u0105\u0107\u0119\u0142\u0144\u00f3\u015b\u017a\u017c]/g;
  function mayHoldAll(text, query) {
    var lower = text.toLowerCase();
    if (lower.length !== text.length) return true;
    lower = lower.replace(polish, function (c) { return plain[c]; });
    return query.every(function (q) { return lower.indexOf(q) >= 0; });
  }

  function holdsAll(text, query) {
    if (!mayHoldAll(text, query)) return false;
    var folded = words(text).map(fold);
    return query.every(function (q) {
      return folded.some(function (w) {
        return w.startsWith(q);
      });
    });
  }

  // The text with the words that begin with a query word in <mark>.
  function marked(text, query) {
    var span = document.createElement("span");
    span.className = "text";
    var at = 0;
    for (var match of text.matchAll(wordPattern)) {
      var w = fold(match[0]);
      if (!query.some(function (q) { return w.startsWith(q); })) continue;
      span.append(text.slice(at, match.index));
      var mark = document.createElement("mark");
      mark.textContent = match[0];
      span.append(mark);
      at = match.index + match[0].length;
    }
    span.append(text.slice(at));
    return span;
  }

  var status, hits;
  var found = 0;

  function note(text) {
    status.textContent = text;
  }

  // The times since the page was asked for, for the benchmark to read.
  function firstResults() {
    if (!document.body.dataset.firstResultsMs) document.body.dataset.firstResultsMs = String(Math.round(performance.now()));
  }

  function show(page, lines, query) {
    for (var i = 0; i < lines.length; ++i) {
      if (lines[i].date || !holdsAll(lines[i].text, query)) continue;
      var item = document.createElement("li");
      var link = document.createElement("a");
      link.className = "day";
      link.href = encodeURIComponent(page.name) + textFragment(lines, i);
      link.title = page.name;
      link.textContent = page.day;
      item.append(link, " ", marked(clean(lines[i].text), query));
      hits.append(item);
      ++found;
    }
    if (found) firstResults();
  }

  function hitsText(n) {
    return n === 1 ? "1 hit" : n + " hits";
  }

  // The pages of the newest month's words that begin with q, one list for each word.
  function newestPagesOf(words, q) {
    var lists = [];
    for (var at = words.indexOf(" " + q); at >= 0; at = words.indexOf(" " + q, at + 1)) {
      var end = words.indexOf(" ", at + 1);
      if (end < 0) end = words.length;
      var colon = words.indexOf(":", at + 1);
      if (colon > 0 && colon < end) lists.push(words.slice(colon + 1, end).split(",").map(Number));
    }
    return lists;
  }

  // The pages of a year's words that begin with q, read from the files of its keys: the
  // keys that begin with q, and the longest key that q begins with (the words of a key
  // filed by one letter more that are no longer than the key stay in its file).
  function yearPagesOf(segment, query) {
    var keys = {};
    query.forEach(function (q) {
      var longest = null;
      segment.keys.forEach(function (key) {
        if (key.startsWith(q)) keys[key] = true;
        else if (q.startsWith(key) && (longest === null || key.length > longest.length)) longest = key;
      });
      if (longest !== null) keys[longest] = true;
    });
    return Promise.all(
      Object.keys(keys).map(function (key) {
        var path = "search/" + segment.name + "/" + fileStem(key) + ".js";
        return load(path, "w/" + segment.name + "/" + key).then(inflate).then(function (bytes) {
          return bytes ? decodeWords(bytes) : [];
        });
      })
    ).then(function (files) {
      var entries = [].concat.apply([], files);
      return query.map(function (q) {
        return entries.filter(function (entry) { return entry.word.startsWith(q); }).map(function (entry) {
          return entry.pages;
        });
      });
    });
  }

  // The pages of a segment that may hold every query word, newest first.
  function candidates(segment, query) {
    var lists = segment.words === undefined ? yearPagesOf(segment, query) : Promise.resolve(query.map(function (q) {
      return newestPagesOf(segment.words, q);
    }));
    return lists.then(function (perWord) {
      var pages = null;
      perWord.forEach(function (listsOfWord) {
        var withWord = {};
        listsOfWord.forEach(function (list) {
          list.forEach(function (p) { withWord[p] = true; });
        });
        pages = pages === null ? withWord : Object.keys(pages).reduce(function (both, p) {
          if (withWord[p]) both[p] = true;
          return both;
        }, {});
      });
      return Object.keys(pages || {}).map(Number).sort(function (a, b) { return b - a; }).map(function (p) {
        return segment.pages[p];
      }).filter(Boolean);
    });
  }

  var lexiconRead; // a promise, settled once search/lexicon.js is read: the years' texts need it

  function readLexiconOnce() {
    if (!lexiconRead)
      lexiconRead = load("search/lexicon.js", "lexicon").then(inflate).then(function (bytes) {
        if (!bytes) throw new Error("The search files are missing: search/lexicon.js could not be read.");
        lexicon = readLexicon(bytes);
      });
    return lexiconRead;
  }

  function fetchText(page) {
    var path = "search/" + page.month + "/p-" + stemOf(page.name) + ".js";
    return load(path, "t/" + page.name).then(function (text) {
      if (!text) return [];
      return inflate(text.data).then(function (bytes) {
        if (text.plain) return pageLines(bytes);
        return readLexiconOnce().then(function () { return pageLines(untokenize(bytes)); });
      });
    });
  }

  function pagesOfList(list) {
    return list.map(function (p) { return { name: p[0], day: p[1], month: p[1].slice(0, 7) }; });
  }

  // The hits come in batches: the texts of pages are loaded, newest first, until a
  // batch is shown; "More hits" shows the next.
  var batch = 25;
  var more;

  function finish(text, query, rest) {
    document.getElementById("trace").textContent = trace.join("\n");
    var quoted = "\u201c" + text.trim() + "\u201d";
    more.hidden = !rest;
    if (rest) note(hitsText(found) + " for " + quoted + " so far, from the newest pages; older ones may hold more.");
    else if (found) note(hitsText(found) + " for " + quoted + ".");
    else {
      note("Nothing found: no utterance holds " + (query.length === 1 ? "" : "all the words of ") + quoted + ".");
      firstResults();
    }
    document.body.dataset.doneMs = String(Math.round(performance.now()));
    document.body.dataset.batches = String(Number(document.body.dataset.batches || 0) + 1);
  }

  function search(text, query) {
    note("Searching\u2026");
    function missing(name) {
      return new Error("The search files are missing: search/" + name + " could not be read.");
    }
    // The newest month first, then the years as soon as their list is read.
    var newest = load("search/newest.js", "newest").then(function (data) {
      if (!data) throw missing("newest.js");
      var header = data.header;
      return header[0] ? [{ name: header[0], pages: pagesOfList(header[2]), words: " " + data.words }] : [];
    });
    var yearList; // the years once read
    var years = load("search/pages.js", "pages").then(inflate).then(function (bytes) {
      if (!bytes) throw missing("pages.js");
      yearList = JSON.parse(utf8.decode(bytes)).map(function (m) {
        return { name: m[0], pages: pagesOfList(m[1]), keys: m[2] };
      });
      return yearList;
    });
    years.catch(function () {}); // a failure shows where the years are needed
    return newest.then(function (segments) {
      // The segments' word files are read newest first, a few ahead of need, and their
      // pages queued; the pages' texts likewise. The first year's files and the first
      // page's text are read alone: the browser reads one file sooner than several, and
      // the first hits show the sooner.
      var segmentsAhead = 4, textsAhead = 4;
      var candidatesOf = [], texts = [], queue = [];
      var nextSegment = 0, nextPage = 0, yearsRead = 0;
      function segmentPages(i) {
        if (!candidatesOf[i])
          candidatesOf[i] = candidates(segments[i], query).then(function (pages) {
            if (segments[i].words === undefined) ++yearsRead;
            return pages;
          });
        return candidatesOf[i];
      }
      var yearsAdded = false;
      function queued(i) {
        if (i < queue.length) return Promise.resolve(true);
        if (nextSegment >= segments.length) {
          if (yearsAdded) return Promise.resolve(false);
          readLexiconOnce().catch(function () {}); // the years' texts will need it; a failure shows there
          return years.then(function (list) {
            yearsAdded = true;
            segments = segments.concat(list);
            return queued(i);
          });
        }
        if (yearsRead > 0)
          for (var k = nextSegment; k < nextSegment + segmentsAhead && k < segments.length; ++k) segmentPages(k);
        return segmentPages(nextSegment++).then(function (pages) {
          queue = queue.concat(pages);
          return queued(i);
        });
      }
      function textOf(i) {
        if (!texts[i]) texts[i] = fetchText(queue[i]);
        return texts[i];
      }
      function rest() {
        return nextPage < queue.length || nextSegment < segments.length ||
          (!yearsAdded && (yearList === undefined || yearList.length > 0));
      }
      function run(limit) {
        if (found >= limit) return Promise.resolve();
        return queued(nextPage).then(function (any) {
          if (!any) return;
          var i = nextPage++;
          if (i > 0) for (var k = i + 1; k <= i + textsAhead && k < queue.length; ++k) textOf(k);
          return textOf(i).then(function (lines) {
            show(queue[i], lines, query);
            if (found) note(hitsText(found) + " so far\u2026");
            return run(limit);
          });
        });
      }
      function showBatch() {
        more.disabled = true;
        return run(found + batch).then(function () {
          more.disabled = false;
          finish(text, query, rest());
        });
      }
      more.onclick = function () {
        showBatch().catch(failed);
      };
      return showBatch();
    });
  }

  function failed(error) {
    note(String(error.message || error));
    document.body.dataset.doneMs = String(Math.round(performance.now()));
  }

  function start() {
    status = document.getElementById("status");
    hits = document.getElementById("hits");
    more = document.getElementById("more");
    var text = new URLSearchParams(location.search).get("q") || "";
    document.getElementById("q").value = text;
    var query = [];
    words(text).map(fold).forEach(function (w) {
      if (query.indexOf(w) < 0) query.push(w);
    });
    if (!query.length) {
      note(text.trim() ? "Type words of letters or digits." : "Type one or more words and press Search.");
      return;
    }
    document.body.dataset.startMs = String(Math.round(performance.now()));
    search(text, query).catch(failed);
  }

  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();

  return {
    newest: function (header, words) { settle("newest", { header: header, words: words }); },
    pages: function (data) { settle("pages", data); },
    words: function (segment, key, data) { settle("w/" + segment + "/" + key, data); },
    text: function (name, data) { settle("t/" + name, { data: data, plain: false }); },
    plain: function (name, data) { settle("t/" + name, { data: data, plain: true }); },
    lexicon: function (data) { settle("lexicon", data); },
    missing: function (id) { settle(id, null); },
  };
})();
