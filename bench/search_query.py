#!/usr/bin/python3
"""Times a query of the archive search in headless Chromium, as a reader meets it.

Usage: search_query.py CHROMIUM PROFILE_DIR SEARCH_PAGE_URL QUERY

The browser is started and shown the search page without a query first, so that its
own start is not counted; then the page is opened with ?q=QUERY, as the search form
does, and the page's own measures are printed as JSON: first (the first results shown)
and done (the first batch shown), in ms from that navigation's start; start, when the
search began; status, the count line; pages, the pages the batch shows; loaded, the
files it read, one to a line.
"""
import json
import os
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
import cdp  # noqa: E402

RESULT = """({start: +document.body.dataset.startMs, first: +document.body.dataset.firstResultsMs,
  done: +document.body.dataset.doneMs, status: document.getElementById('status').textContent,
  pages: new Set([...document.querySelectorAll('#hits a')].map(a => a.title)).size,
  loaded: document.getElementById('trace').textContent})"""


def open_and_wait(browser, session, url, wait, deadline):
    """Opens url after another page: the page has loaded when its address is url."""
    cdp.open_page(browser, session, url, wait, deadline, landed="location.href === " + json.dumps(url))


def main():
    chromium, profile, page, query = sys.argv[1:5]
    deadline = time.monotonic() + 90
    browser = cdp.Browser(chromium, profile)
    try:
        session = cdp.attach_to_page(browser, deadline)
        open_and_wait(browser, session, page, "document.getElementById('status').textContent", deadline)
        url = page + "?q=" + urllib.parse.quote(query)
        open_and_wait(browser, session, url, "document.body.dataset.doneMs", deadline)
        print(json.dumps(cdp.evaluate(browser, session, RESULT, deadline)))
    except Exception as error:
        print("search_query.py: " + str(error), file=sys.stderr)
        return 1
    finally:
        browser.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
