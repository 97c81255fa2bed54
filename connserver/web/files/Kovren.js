/* The page script: the event stream, page data and reconnection. */
var Kovren_Source = null;
var Kovren_Banner = null;
var Kovren_ErrorCallback = null;
var Kovren_CheckFile = "";
var Kovren_Reconnecting = false;

/* Page data: "id;value;id;value;..." - a table's value is one row of
 * "|"-separated column/cell pairs; for other elements the value replaces the
 * element's content (blanks shown as non-breaking spaces). The server writes
 * "|" and ";" inside texts as character references, so they never split. */
function Kovren_DecodeText(s) {
  var t = document.createElement("textarea");
  t.innerHTML = s;
  return t.value;
}

/* Fields end at ";", except the ";" that ends a character reference. */
function Kovren_SplitFields(data) {
  var fields = data.match(/(?:&#?\w+;|[^;])*;/g) || [];
  return fields.map(function (f) { return f.slice(0, -1); });
}

function Kovren_ApplyPageData(data) {
  var parts = Kovren_SplitFields(data);
  var rows = {};
  for (var i = 0; i + 1 < parts.length; i += 2) {
    var id = parts[i];
    var value = parts[i + 1];
    var el = document.getElementById(id);
    if (!el) { continue; }
    if (el.classList.contains("paged-table")) {
      if (!rows[id]) { rows[id] = []; }
      var cells = value.split("|");
      var row = {};
      for (var k = 0; k + 1 < cells.length; k += 2) { row[cells[k]] = cells[k + 1]; }
      rows[id].push(row);
    } else {
      el.innerHTML = value.replace(/ /g, "&nbsp;");
    }
  }
  for (var tid in rows) { UTIL_SetTableRows(document.getElementById(tid), rows[tid]); }
}

function Kovren_RegisterEvent(name) {
  if (!Kovren_Source) { return; }
  Kovren_Source.addEventListener(name, function (e) { Kovren_ApplyPageData(e.data); });
}

function Kovren_ShowBanner() {
  if (Kovren_Banner) { Kovren_Banner.classList.remove("hidden"); }
}

function Kovren_Reconnect() {
  var first = Kovren_Banner ? Kovren_Banner.firstChild : null;
  var base = first ? first.nodeValue.replace(/\.*$/, "") : "";
  var dots = 0;
  var timer = setInterval(function () {
    dots = (dots + 1) % 4;
    if (first) { first.nodeValue = base + ".".repeat(dots); }
    var img = new Image();
    img.onload = function () {
      clearInterval(timer);
      window.location.href = window.location.pathname + "?" + Math.floor(Math.random() * 1000000);
    };
    img.src = "/" + Kovren_CheckFile + "?" + Math.floor(Math.random() * 1000000);
  }, 1500);
}

function Kovren_InitSSE(banner, errorCallback, checkFile, source) {
  Kovren_Banner = banner;
  Kovren_ErrorCallback = errorCallback;
  Kovren_CheckFile = checkFile;
  if (typeof EventSource === "undefined") {
    if (banner) {
      banner.textContent = "Sorry, your browser does not support Server-Sent Events (SSE)...";
      banner.classList.remove("hidden");
    }
    return null;
  }
  Kovren_Source = new EventSource(source);
  Kovren_Source.onerror = function () {
    if (Kovren_Reconnecting) { return; }
    Kovren_Reconnecting = true;
    Kovren_Source.close();
    if (Kovren_ErrorCallback) { Kovren_ErrorCallback(); }
    Kovren_ShowBanner();
    Kovren_Reconnect();
  };
  return Kovren_Source;
}
