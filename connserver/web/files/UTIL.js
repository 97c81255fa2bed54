/* Utilities of the page: paged tables, collapsible sections, time texts. */
function UTIL_CreateTable(box) {
  var cols = box.getAttribute("data-columns").split(",");
  var table = document.createElement("table");
  table.className = "table";
  var head = table.createTHead().insertRow();
  for (var i = 0; i < cols.length; i++) {
    var th = document.createElement("th");
    th.textContent = cols[i];
    head.appendChild(th);
  }
  table.createTBody();
  box.appendChild(table);
  var nav = document.createElement("div");
  nav.className = "pager";
  var prev = document.createElement("button");
  prev.textContent = "<";
  prev.className = "btn pager-prev";
  var caption = document.createElement("span");
  caption.className = "pager-caption";
  var next = document.createElement("button");
  next.textContent = ">";
  next.className = "btn pager-next";
  prev.onclick = function () { UTIL_ShowPage(box, UTIL_CurPage(box) - 1); };
  next.onclick = function () { UTIL_ShowPage(box, UTIL_CurPage(box) + 1); };
  nav.appendChild(prev);
  nav.appendChild(caption);
  nav.appendChild(next);
  box.appendChild(nav);
  box._rows = [];
  UTIL_ShowPage(box, 0);
}

function UTIL_CurPage(box) {
  return parseInt(box.getAttribute("data-cur-page"), 10) || 0;
}

function UTIL_SetTableRows(box, rows) {
  box._rows = rows;
  UTIL_ShowPage(box, UTIL_CurPage(box));
}

/* Cells hold text only: the server's character references are decoded, never parsed as markup,
 * except a link the server builds itself ("<a href='http://localhost:N'>"). */
function UTIL_FillCell(td, text) {
  var m = /^<a href='(http:\/\/localhost:\d+)'>(.*)<\/a>$/.exec(text);
  if (m) {
    var a = document.createElement("a");
    a.href = m[1];
    a.target = "_blank";
    a.textContent = Kovren_DecodeText(m[2]);
    td.appendChild(a);
  } else {
    td.textContent = Kovren_DecodeText(text);
  }
}

function UTIL_ShowPage(box, page) {
  var max = parseInt(box.getAttribute("data-max-num-rows"), 10) || 32;
  var rows = box._rows || [];
  var pages = Math.max(1, Math.ceil(rows.length / max));
  if (page >= pages) { page = pages - 1; }
  if (page < 0) { page = 0; }
  box.setAttribute("data-cur-page", page);
  box.setAttribute("data-num-pages", pages);
  var cols = box.getAttribute("data-columns").split(",");
  var body = box.querySelector("tbody");
  while (body.firstChild) { body.removeChild(body.firstChild); }
  for (var r = page * max; r < Math.min(rows.length, (page + 1) * max); r++) {
    var tr = body.insertRow();
    tr.className = rows[r].hConn === "---" ? "row-free" : "row-used";
    for (var c = 0; c < cols.length; c++) {
      UTIL_FillCell(tr.insertCell(), rows[r][cols[c]] || "");
    }
  }
  box.querySelector(".pager-caption").textContent = "Page " + (page + 1) + " of " + pages;
}

function UTIL_InitCollapsibles() {
  var toggles = document.querySelectorAll(".collapse-toggle");
  for (var i = 0; i < toggles.length; i++) {
    toggles[i].onclick = function () {
      document.getElementById(this.getAttribute("data-target")).classList.toggle("hidden");
    };
  }
}

function UTIL_FormatTime(ms) {
  var s = Math.floor(ms / 1000);
  var pad = function (n) { return (n < 10 ? "0" : "") + n; };
  return pad(Math.floor(s / 3600)) + ":" + pad(Math.floor(s / 60) % 60) + ":" + pad(s % 60);
}
