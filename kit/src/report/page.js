// The E-BOM report page. Everything it shows comes from the JSON blob in the
// element #ebom-data, which `ebom report` writes: the components of the model
// (a graph: a component shared by several parents is written once), the
// references, documents, parts lists and validation findings. The script
// expands the instance paths once into flat typed arrays and renders only
// what is on screen: the tree is a virtual list, the 3D view draws all
// placements from one buffer. Texts of the file only ever reach the page
// through textContent.
(function () {
  'use strict';

  var D = JSON.parse(document.getElementById('ebom-data').textContent);
  var IDENTITY = [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0];
  // The page expands at most this many instance paths; a file whose shared
  // assemblies multiply beyond it is shown cut, and says so.
  var INSTANCE_LIMIT = 2000000;
  // Up to this many instances the view draws each one's axes; beyond it, points.
  var FRAME_LIMIT = 5000;
  var ROW_HEIGHT = 22;
  var TABLE_ROWS = 2000;

  function $(id) { return document.getElementById(id); }
  function el(tag, cls, text) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined && text !== null) e.textContent = String(text);
    return e;
  }

  var comps = D.components || [];
  var refs = D.references || [];
  var docs = D.documents || [];
  function compId(c) { return comps[c][0]; }
  function compName(c) { return comps[c][1]; }
  function compRef(c) { return comps[c][2]; }
  function compChildren(c) { return comps[c][3]; }
  function compPosition(c) { var p = comps[c][4]; return p === 0 || !p ? IDENTITY : p; }

  // ---- Instances: every path from the top product, in tree order ----------

  var n = 0;
  var truncated = false;
  var instComp, instParent, instDepth, instEnd, world;
  // How the tool writes a deep instance path (D.paths), and each instance's
  // ancestor at the last level a shortened path keeps from the top (itself
  // when it lies above), so that a path of a million levels is written in a
  // few steps.
  var PATHS = D.paths;
  var instHead;

  // Number of paths below each component (saturated past the limit), so that
  // the arrays are made once at their size.
  function pathCounts(root) {
    var count = new Float64Array(comps.length);
    var state = new Uint8Array(comps.length);  // 0 new, 1 open, 2 done
    var stack = [root];
    while (stack.length) {
      var c = stack[stack.length - 1];
      if (state[c] === 0) {
        state[c] = 1;
        var ch = compChildren(c);
        for (var k = 0; k < ch.length; k++) if (state[ch[k]] === 0) stack.push(ch[k]);
        continue;
      }
      stack.pop();
      if (state[c] === 2) continue;
      var total = 1, chs = compChildren(c);
      // A component still open lies above: a cycle, which counts nothing here.
      for (var j = 0; j < chs.length; j++) if (state[chs[j]] === 2) total += count[chs[j]];
      count[c] = Math.min(total, INSTANCE_LIMIT + 1);
      state[c] = 2;
    }
    return count;
  }

  function compose(P, po, L, out, o) {
    for (var j = 0; j < 3; j++) {
      for (var i = 0; i < 3; i++) {
        out[o + 3 * j + i] = P[po + i] * L[3 * j] + P[po + 3 + i] * L[3 * j + 1] + P[po + 6 + i] * L[3 * j + 2];
      }
    }
    for (var r = 0; r < 3; r++) {
      out[o + 9 + r] = P[po + r] * L[9] + P[po + 3 + r] * L[10] + P[po + 6 + r] * L[11] + P[po + 9 + r];
    }
  }

  function expand() {
    if (D.root === null || D.root < 0 || D.root >= comps.length) return;
    var total = Math.min(pathCounts(D.root)[D.root], INSTANCE_LIMIT);
    instComp = new Int32Array(total);
    instParent = new Int32Array(total);
    instDepth = new Int32Array(total);
    instEnd = new Int32Array(total);
    instHead = new Int32Array(total);
    world = new Float64Array(12 * total);
    var onPath = new Uint8Array(comps.length);
    // Entries: component, parent instance; a negative component closes the
    // path of the instance -component-1 once its subtree is done.
    var stack = [D.root, -1];
    while (stack.length) {
      var par = stack.pop(), c = stack.pop();
      if (c < 0) { onPath[instComp[-c - 1]] = 0; continue; }
      if (n >= total) { truncated = true; continue; }
      if (onPath[c]) continue;  // a cycle: the file's component below itself
      var i = n++;
      instComp[i] = c;
      instParent[i] = par;
      instDepth[i] = par < 0 ? 0 : instDepth[par] + 1;
      instHead[i] = instDepth[i] < PATHS.head ? i : instHead[par];
      if (par < 0) {
        var p = compPosition(c);
        for (var k = 0; k < 12; k++) world[12 * i + k] = p[k];
      } else {
        compose(world, 12 * par, compPosition(c), world, 12 * i);
      }
      onPath[c] = 1;
      stack.push(-i - 1, 0);
      var ch = compChildren(c);
      for (var m = ch.length - 1; m >= 0; m--) stack.push(ch[m], i);
    }
    // The end of each subtree: the first later instance that is not below it.
    var open = [];
    for (var j = 0; j < n; j++) {
      while (open.length && instDepth[open[open.length - 1]] >= instDepth[j]) instEnd[open.pop()] = j;
      open.push(j);
    }
    while (open.length) instEnd[open.pop()] = n;
  }
  expand();

  var byRef = null;
  function groupBy(keyOf, size) {
    var groups = new Array(size);
    for (var i = 0; i < n; i++) {
      var k = keyOf(i);
      if (k < 0 || k >= size) continue;
      (groups[k] || (groups[k] = [])).push(i);
    }
    return groups;
  }
  function instancesOfRef(r) {
    if (!byRef) byRef = groupBy(function (i) { return compRef(instComp[i]); }, refs.length);
    return byRef[r] || [];
  }

  // An instance's identifier path, as the tool writes one: whole up to
  // PATHS.whole levels; deeper, its first and last levels around
  // "...(N levels)", so that a path of a million levels stays a line.
  function pathOf(i) {
    var levels = instDepth[i] + 1, ids = [], k;
    if (levels <= PATHS.whole) {
      for (k = i; k >= 0; k = instParent[k]) ids.push(compId(instComp[k]));
      return ids.reverse().join('/');
    }
    var tail = [];
    for (k = i; tail.length < PATHS.tail; k = instParent[k]) tail.push(compId(instComp[k]));
    for (k = instHead[i]; k >= 0; k = instParent[k]) ids.push(compId(instComp[k]));
    ids.reverse().push('...(' + (levels - PATHS.head - PATHS.tail) + ' levels)');
    return ids.concat(tail.reverse()).join('/');
  }
  function refOfInstance(i) { return compRef(instComp[i]); }
  function labelOf(i) {
    var c = instComp[i];
    return compName(c) || compId(c);
  }

  // ---- Header --------------------------------------------------------------

  function fact(label, value) {
    var s = el('span');
    s.appendChild(document.createTextNode(label + ' '));
    s.appendChild(el('b', null, value));
    return s;
  }
  $('title').textContent = 'E-BOM report: ' + (D.file || '');
  var facts = $('facts');
  facts.appendChild(fact('instances', n.toLocaleString('en') + (truncated ? ' (cut at the page\u2019s limit)' : '')));
  facts.appendChild(fact('references', refs.length.toLocaleString('en')));
  facts.appendChild(fact('documents', docs.length.toLocaleString('en')));
  var counts = D.findingCounts || {error: 0, warning: 0, info: 0};
  facts.appendChild(fact('errors', counts.error.toLocaleString('en')));
  facts.appendChild(fact('warnings', counts.warning.toLocaleString('en')));
  facts.appendChild(fact('made', D.made || ''));
  facts.appendChild(fact('by', D.tool || ''));

  // ---- Selection, shared by the tree, the table, the view and the findings --

  var selected = new Uint8Array(n);
  var selection = [];
  var focus = -1;

  function select(list, primary, from) {
    for (var k = 0; k < selection.length; k++) selected[selection[k]] = 0;
    selection = list.slice();
    for (var j = 0; j < selection.length; j++) selected[selection[j]] = 1;
    focus = primary;
    if (from !== 'tree') revealInTree(selection, primary);
    if (from !== 'table') markRowsOf(primary >= 0 ? primary : (selection.length ? selection[0] : -1));
    renderTree();
    showDetails();
    view.draw();
  }

  // ---- Tree: a virtual list over the rows that are open ---------------------

  var expanded = new Uint8Array(n);
  if (n) expanded[0] = 1;
  var savedExpanded = null;
  var filter = null;  // {query, hit: Uint8Array, shown: Uint8Array, count}
  var rows = [];
  var treeEl = $('tree'), rowsEl = $('tree-rows'), spaceEl = $('tree-space');

  function computeRows() {
    rows = [];
    var i = 0;
    while (i < n) {
      if (filter && !filter.shown[i]) { i = instEnd[i]; continue; }
      rows.push(i);
      i = expanded[i] ? i + 1 : instEnd[i];
    }
    spaceEl.style.height = (rows.length * ROW_HEIGHT) + 'px';
  }

  function appendMarked(parent, text, query) {
    if (!query) { parent.appendChild(document.createTextNode(text)); return; }
    var lower = text.toLowerCase(), at = 0, found;
    while ((found = lower.indexOf(query, at)) >= 0) {
      if (found > at) parent.appendChild(document.createTextNode(text.slice(at, found)));
      parent.appendChild(el('mark', null, text.slice(found, found + query.length)));
      at = found + query.length;
    }
    if (at < text.length) parent.appendChild(document.createTextNode(text.slice(at)));
  }

  function renderTree() {
    var first = Math.max(0, Math.floor(treeEl.scrollTop / ROW_HEIGHT) - 5);
    var last = Math.min(rows.length, first + Math.ceil((treeEl.clientHeight || 600) / ROW_HEIGHT) + 10);
    var q = filter ? filter.query : '';
    var frag = document.createDocumentFragment();
    rowsEl.style.top = (first * ROW_HEIGHT) + 'px';
    for (var r = first; r < last; r++) {
      var i = rows[r], c = instComp[i];
      var row = el('div', 'row');
      row.dataset.inst = i;
      if (selected[i]) row.className += ' sel';
      if (i === focus) row.className += ' focus';
      if (filter && filter.hit[i]) row.className += ' hit';
      row.style.paddingLeft = (4 + Math.min(instDepth[i], 60) * 14) + 'px';
      var tog = el('span', 'tog', instEnd[i] > i + 1 ? (expanded[i] ? '\u25BE' : '\u25B8') : '');
      row.appendChild(tog);
      var name = el('span', 'name');
      appendMarked(name, labelOf(i), q);
      row.appendChild(name);
      if (compName(c) && compName(c) !== compId(c)) {
        var id = el('span', 'id');
        appendMarked(id, compId(c), q);
        row.appendChild(id);
      }
      var ref = compRef(c);
      if (ref >= 0 && ref < refs.length) {
        var part = el('span', 'part');
        appendMarked(part, refs[ref].id, q);
        row.appendChild(part);
      }
      frag.appendChild(row);
    }
    rowsEl.textContent = '';
    rowsEl.appendChild(frag);
  }

  function toggle(i) {
    expanded[i] = expanded[i] ? 0 : 1;
    computeRows();
    renderTree();
  }

  // Opens the ancestors of the instances (up to a bound, so that selecting a
  // part used a hundred thousand times stays quick) and scrolls to primary.
  function revealInTree(list, primary) {
    var opened = false, budget = 20000;
    for (var k = 0; k < list.length && budget > 0; k++) {
      for (var p = instParent[list[k]]; p >= 0 && budget > 0; p = instParent[p], budget--) {
        if (!expanded[p]) { expanded[p] = 1; opened = true; }
        if (filter) filter.shown[p] = 1;
      }
      if (filter) filter.shown[list[k]] = 1;
    }
    if (opened || filter) computeRows();
    var target = primary >= 0 ? primary : (list.length ? list[0] : -1);
    if (target < 0) return;
    var r = rows.indexOf(target);
    if (r < 0) return;
    var top = r * ROW_HEIGHT;
    if (top < treeEl.scrollTop || top + ROW_HEIGHT > treeEl.scrollTop + treeEl.clientHeight) {
      treeEl.scrollTop = Math.max(0, top - treeEl.clientHeight / 3);
    }
  }

  treeEl.addEventListener('scroll', function () { requestAnimationFrame(renderTree); });
  rowsEl.addEventListener('click', function (e) {
    var row = e.target.closest('.row');
    if (!row) return;
    var i = +row.dataset.inst;
    if (e.target.classList.contains('tog')) { toggle(i); return; }
    select([i], i, 'tree');
  });
  rowsEl.addEventListener('dblclick', function (e) {
    var row = e.target.closest('.row');
    if (row) toggle(+row.dataset.inst);
  });
  treeEl.addEventListener('keydown', function (e) {
    if (focus < 0) return;
    var r = rows.indexOf(focus);
    if (e.key === 'ArrowDown' && r + 1 < rows.length) select([rows[r + 1]], rows[r + 1], 'key');
    else if (e.key === 'ArrowUp' && r > 0) select([rows[r - 1]], rows[r - 1], 'key');
    else if (e.key === 'ArrowRight' && !expanded[focus]) toggle(focus);
    else if (e.key === 'ArrowLeft' && expanded[focus]) toggle(focus);
    else return;
    e.preventDefault();
  });

  // ---- Search ---------------------------------------------------------------

  var haystack = null;
  function buildHaystack() {
    haystack = new Array(comps.length);
    var refText = refs.map(function (r) {
      var parts = [r.id, r.name];
      for (var k = 0; k < r.attributes.length; k++) parts.push(r.attributes[k][1]);
      return parts.join('\u0001');
    });
    for (var c = 0; c < comps.length; c++) {
      var r = compRef(c);
      haystack[c] = (compId(c) + '\u0001' + compName(c) + '\u0001' + (r >= 0 && r < refs.length ? refText[r] : '')).toLowerCase();
    }
  }

  function runSearch(text) {
    var q = text.trim().toLowerCase();
    if (!q) {
      if (filter && savedExpanded) expanded.set(savedExpanded);
      filter = null;
      savedExpanded = null;
      $('search-status').textContent = '';
      computeRows();
      renderTree();
      return;
    }
    if (!haystack) buildHaystack();
    if (!filter) savedExpanded = expanded.slice();
    var match = new Uint8Array(comps.length);
    for (var c = 0; c < comps.length; c++) if (haystack[c].indexOf(q) >= 0) match[c] = 1;
    var hit = new Uint8Array(n), shown = new Uint8Array(n), count = 0;
    expanded.fill(0);
    for (var i = 0; i < n; i++) {
      if (!match[instComp[i]]) continue;
      hit[i] = 1;
      shown[i] = 1;
      count++;
      for (var p = instParent[i]; p >= 0 && !expanded[p]; p = instParent[p]) { shown[p] = 1; expanded[p] = 1; }
    }
    filter = {query: q, hit: hit, shown: shown, count: count};
    $('search-status').textContent = count ? count.toLocaleString('en') + ' matching instance' + (count === 1 ? '' : 's')
                                           : 'nothing matches';
    treeEl.scrollTop = 0;
    computeRows();
    renderTree();
  }

  var searchTimer = 0;
  $('search').addEventListener('input', function (e) {
    clearTimeout(searchTimer);
    var text = e.target.value;
    searchTimer = setTimeout(function () { runSearch(text); }, n > 20000 ? 200 : 60);
  });
  $('search').addEventListener('keydown', function (e) {
    if (e.key === 'Enter') { clearTimeout(searchTimer); runSearch(e.target.value); }
    if (e.key === 'Escape') { e.target.value = ''; runSearch(''); }
  });

  // ---- Parts lists ------------------------------------------------------------

  var lists = D.partsLists || [];
  var list = null, order = [], sortCol = -1, sortDir = 1, shownRows = TABLE_ROWS;
  var kindEl = $('kind');
  lists.forEach(function (l, k) {
    var o = el('option', null, l.kind);
    o.value = k;
    kindEl.appendChild(o);
  });
  kindEl.addEventListener('change', function () { useList(+kindEl.value); });

  // A list's rows as the table shows them, made when the list is first shown:
  // {ref, parentRef, cells} with one cell per column.
  function expandRows(l) {
    if (l.expanded) return;
    l.rows = l.rows.map(function (a) {
      var ref = refs[a[0]] || {id: '', name: '', document: ''};
      var parent = a[1] === null ? null : a[1];
      var parentText = a.length > 6 ? a[6] : (parent !== null && refs[parent] ? refs[parent].id : '');
      var values = {Level: a[2], Item: a[3], Parent: parentText, Quantity: a[4], Kind: a[5] ? 'assembly' : 'part',
                    Reference: ref.id, Name: ref.name, Document: ref.document};
      return {ref: a[0], parentRef: parent, cells: l.columns.map(function (c) { return values[c]; })};
    });
    l.expanded = true;
  }

  function useList(k) {
    list = lists[k] || null;
    if (list) expandRows(list);
    kindEl.value = k;
    sortCol = -1;
    sortDir = 1;
    shownRows = TABLE_ROWS;
    order = list ? list.rows.map(function (_, r) { return r; }) : [];
    renderTable();
    if (focus >= 0 || selection.length) markRowsOf(focus >= 0 ? focus : selection[0]);
  }

  function compareCells(a, b) {
    if (typeof a === 'number' && typeof b === 'number') return a - b;
    return String(a).localeCompare(String(b), 'en', {numeric: true});
  }

  function sortBy(col) {
    if (!list) return;
    sortDir = sortCol === col ? -sortDir : 1;
    sortCol = col;
    var rowsOfList = list.rows;
    order.sort(function (x, y) {
      return sortDir * compareCells(rowsOfList[x].cells[col], rowsOfList[y].cells[col]) || x - y;
    });
    renderTable();
  }

  var markedRows = {};
  function renderTable() {
    var table = $('parts'), head = table.tHead, body = table.tBodies[0];
    head.textContent = '';
    body.textContent = '';
    if (!list) { $('parts-status').textContent = 'no parts list'; return; }
    var tr = el('tr');
    list.columns.forEach(function (name, col) {
      var numeric = list.rows.length && typeof list.rows[0].cells[col] === 'number';
      var th = el('th', numeric ? 'num' : '', name);
      if (col === sortCol) th.className += sortDir > 0 ? ' asc' : ' desc';
      th.addEventListener('click', function () { sortBy(col); });
      tr.appendChild(th);
    });
    head.appendChild(tr);
    var frag = document.createDocumentFragment();
    var count = Math.min(order.length, shownRows);
    for (var k = 0; k < count; k++) {
      var r = order[k], row = list.rows[r];
      var line = el('tr', markedRows[r] ? 'sel' : '');
      line.dataset.row = r;
      for (var c = 0; c < row.cells.length; c++) {
        var v = row.cells[c];
        line.appendChild(el('td', typeof v === 'number' ? 'num' : '', v === null ? '' : v));
      }
      frag.appendChild(line);
    }
    if (order.length > count) {
      var more = el('tr');
      var cell = el('td', 'muted', 'show all ' + order.length.toLocaleString('en') + ' rows');
      cell.colSpan = list.columns.length;
      cell.dataset.more = '1';
      more.appendChild(cell);
      frag.appendChild(more);
    }
    body.appendChild(frag);
    $('parts-status').textContent = list.rows.length.toLocaleString('en') + ' row' + (list.rows.length === 1 ? '' : 's');
  }

  // The instances a row counts: those of its reference, and when the row names
  // the parent reference it is counted under, only those under such a parent.
  function instancesOfRow(row) {
    var all = instancesOfRef(row.ref);
    if (row.parentRef === undefined || row.parentRef === null) return all;
    return all.filter(function (i) {
      var p = instParent[i];
      return p < 0 ? false : refOfInstance(p) === row.parentRef || (row.parentRef < 0 && instParent[p] < 0);
    });
  }

  function rowMatches(row, i) {
    if (row.ref !== refOfInstance(i)) return false;
    if (row.parentRef === undefined || row.parentRef === null) return true;
    var p = instParent[i];
    return p >= 0 && (refOfInstance(p) === row.parentRef || (row.parentRef < 0 && instParent[p] < 0));
  }

  // Highlights the rows of the instance's part and scrolls to the first.
  function markRowsOf(i) {
    markedRows = {};
    var first = -1;
    if (list && i >= 0) {
      for (var r = 0; r < list.rows.length; r++) {
        if (rowMatches(list.rows[r], i)) { markedRows[r] = true; if (first < 0) first = r; }
      }
    }
    if (first >= 0 && order.indexOf(first) >= shownRows) shownRows = order.length;
    renderTable();
    if (first >= 0) {
      var line = $('parts').querySelector('tr[data-row="' + first + '"]');
      // Scrolls the list up or down only, keeping its first columns in view.
      var box = $('parts-scroll'), head = $('parts').tHead.offsetHeight;
      if (line && (line.offsetTop < box.scrollTop + head || line.offsetTop + line.offsetHeight > box.scrollTop + box.clientHeight)) {
        box.scrollTop = Math.max(0, line.offsetTop - head - box.clientHeight / 3);
      }
    }
  }

  $('parts').tBodies[0].addEventListener('click', function (e) {
    var cell = e.target.closest('td');
    if (cell && cell.dataset.more) { shownRows = order.length; renderTable(); return; }
    var line = e.target.closest('tr');
    if (!line || line.dataset.row === undefined) return;
    var r = +line.dataset.row;
    markedRows = {};
    markedRows[r] = true;
    renderTable();
    var inst = instancesOfRow(list.rows[r]);
    select(inst, inst.length === 1 ? inst[0] : -1, 'table');
    var row = list.rows[r];
    $('search-status').textContent = inst.length.toLocaleString('en') + ' instance' + (inst.length === 1 ? '' : 's') +
        ' of ' + (refs[row.ref] ? refs[row.ref].id : '') + ' selected';
  });

  // ---- Details ------------------------------------------------------------------

  function fmt(x) {
    if (typeof x !== 'number' || !isFinite(x)) return String(x);
    var t = Math.abs(x) < 1e-12 ? 0 : x;
    return String(+t.toPrecision(10));
  }

  function table(rowsOfTable, head) {
    var t = el('table');
    if (head) {
      var h = el('tr');
      head.forEach(function (name) { h.appendChild(el('th', null, name)); });
      t.appendChild(h);
    }
    rowsOfTable.forEach(function (cells) {
      var tr = el('tr');
      cells.forEach(function (v, k) {
        if (v instanceof Node) { var td = el('td'); td.appendChild(v); tr.appendChild(td); }
        else tr.appendChild(el(k === 0 && !head ? 'th' : 'td', null, v));
      });
      t.appendChild(tr);
    });
    return t;
  }

  function rotationText(m, o) {
    // Angle and axis of the 3x3 part; the columns are the axes of the frame.
    var r00 = m[o], r10 = m[o + 1], r20 = m[o + 2], r01 = m[o + 3], r11 = m[o + 4], r21 = m[o + 5];
    var r02 = m[o + 6], r12 = m[o + 7], r22 = m[o + 8];
    var det = r00 * (r11 * r22 - r12 * r21) - r01 * (r10 * r22 - r12 * r20) + r02 * (r10 * r21 - r11 * r20);
    var c = Math.max(-1, Math.min(1, (r00 + r11 + r22 - 1) / 2));
    var angle = Math.acos(c) * 180 / Math.PI;
    var ax = [r21 - r12, r02 - r20, r10 - r01], len = Math.hypot(ax[0], ax[1], ax[2]);
    var text = fmt(angle) + '\u00B0';
    if (angle > 1e-9 && len > 1e-9) text += ' about (' + ax.map(function (v) { return fmt(v / len); }).join(', ') + ')';
    else if (angle > 179.999) text += ' (half turn)';
    if (det < 0) text += ', mirrored';
    return text;
  }

  function matrix(m, o) {
    var t = el('table', 'matrix mono');
    for (var i = 0; i < 3; i++) {
      var tr = el('tr');
      for (var j = 0; j < 3; j++) tr.appendChild(el('td', null, fmt(m[o + 3 * j + i])));
      t.appendChild(tr);
    }
    return t;
  }

  function link(text, action) {
    var a = el('a', 'link', text);
    a.addEventListener('click', action);
    return a;
  }

  // Documents issued from a document and documents that point to it: a
  // part's drawing is issued from the part's document.
  var issuedHere = null, pointedFrom = null;
  function reverseLinks() {
    issuedHere = docs.map(function () { return []; });
    pointedFrom = docs.map(function () { return []; });
    docs.forEach(function (doc, k) {
      if (doc.issuedFrom >= 0 && doc.issuedFrom < docs.length) issuedHere[doc.issuedFrom].push(k);
      doc.pointsTo.forEach(function (t) { if (t >= 0 && t < docs.length) pointedFrom[t].push(k); });
    });
  }

  function documentList(box, label, list) {
    if (!list.length) return;
    box.appendChild(el('div', 'muted', label));
    var ul = el('ul');
    list.forEach(function (t) { ul.appendChild(el('li', 'mono', docs[t] ? (docs[t].path || docs[t].id) : '')); });
    box.appendChild(ul);
  }

  // nested: a document shown below the one it was issued from, whose own
  // issued documents are not opened again (issued-from links may loop).
  function documentBlock(box, d, nested) {
    if (!issuedHere) reverseLinks();
    var doc = docs[d];
    var lines = [['file', doc.path], ['name', doc.name], ['type', doc.type], ['source', doc.source]];
    if (doc.id !== doc.path) lines.unshift(['identifier', doc.id]);
    box.appendChild(table(lines.filter(function (l) { return l[1]; })));
    if (doc.attributes.length) box.appendChild(table(doc.attributes, ['attribute', 'value', 'type']));
    documentList(box, 'points to', doc.pointsTo);
    documentList(box, 'issued from', doc.issuedFrom >= 0 ? [doc.issuedFrom] : []);
    documentList(box, 'pointed to by', pointedFrom[d]);
    if (nested) {
      documentList(box, 'issued from it', issuedHere[d]);
      return;
    }
    issuedHere[d].forEach(function (k) {
      box.appendChild(el('div', 'muted', 'issued from it'));
      var item = el('div');
      item.style.marginLeft = '12px';
      documentBlock(item, k, true);
      box.appendChild(item);
    });
  }

  function referenceBlock(box, r) {
    var ref = refs[r];
    box.appendChild(el('h3', null, 'Part'));
    box.appendChild(table([['reference', ref.id], ['name', ref.name]]));
    box.appendChild(el('h3', null, 'Attributes'));
    if (ref.attributes.length) box.appendChild(table(ref.attributes, ['name', 'value', 'type']));
    else box.appendChild(el('div', 'muted', 'none'));
    box.appendChild(el('h3', null, 'Representations'));
    if (ref.reps.length) {
      box.appendChild(table(ref.reps.map(function (rep) { return [rep[1], rep[2], rep[3]]; }), ['level', 'file', 'type']));
    } else {
      box.appendChild(el('div', 'muted', 'none'));
    }
    var seen = {}, shown = 0;
    box.appendChild(el('h3', null, 'Documents'));
    ref.reps.forEach(function (rep) {
      var d = rep[4];
      if (d < 0 || seen[d] || !docs[d]) return;
      seen[d] = true;
      shown++;
      var item = el('div');
      item.style.marginBottom = '6px';
      documentBlock(item, d);
      box.appendChild(item);
    });
    if (!shown) box.appendChild(el('div', 'muted', 'none'));
  }

  function showDetails() {
    var box = $('details');
    box.textContent = '';
    if (focus < 0 && !selection.length) {
      box.appendChild(el('p', 'muted', 'Select an instance in the tree, the view or the parts list.'));
      return;
    }
    if (focus < 0) {
      var r0 = refOfInstance(selection[0]);
      box.appendChild(el('h2', null, selection.length.toLocaleString('en') + ' instances selected'));
      var ul = el('ul', 'mono');
      selection.slice(0, 200).forEach(function (i) {
        var li = el('li');
        li.appendChild(link(pathOf(i), function () { select(selection, i, 'details'); }));
        ul.appendChild(li);
      });
      if (selection.length > 200) ul.appendChild(el('li', 'muted', 'and ' + (selection.length - 200).toLocaleString('en') + ' more'));
      box.appendChild(ul);
      if (r0 >= 0 && r0 < refs.length) referenceBlock(box, r0);
      return;
    }
    var i = focus, c = instComp[i];
    box.appendChild(el('h2', null, labelOf(i)));
    box.appendChild(el('h3', null, 'Identifier path'));
    box.appendChild(el('div', 'path', pathOf(i)));
    box.appendChild(el('h3', null, 'Position in its parent'));
    var p = compPosition(c);
    box.appendChild(table([
      ['translation', p.slice(9, 12).map(fmt).join(', ')],
      ['rotation', rotationText(p, 0)],
      ['matrix', matrix(p, 0)]
    ]));
    box.appendChild(el('h3', null, 'Position in the top product'));
    box.appendChild(table([
      ['translation', [world[12 * i + 9], world[12 * i + 10], world[12 * i + 11]].map(fmt).join(', ')],
      ['rotation', rotationText(world, 12 * i)]
    ]));
    var r = compRef(c);
    if (r >= 0 && r < refs.length) {
      referenceBlock(box, r);
      var same = instancesOfRef(r);
      if (same.length > 1) {
        var more = el('p');
        more.appendChild(link('select all ' + same.length.toLocaleString('en') + ' instances of ' + refs[r].id,
                              function () { select(same, -1, 'details'); }));
        box.appendChild(more);
      }
    } else {
      box.appendChild(el('p', 'muted', i === 0 ? 'The top product (it has no reference of its own).' : 'No reference.'));
    }
  }

  // ---- Findings -------------------------------------------------------------------

  // A finding names the component or the reference in whose element of the
  // file it lies.
  var byComp = null, refById = null;
  function instancesOfFinding(f) {
    if (typeof f.component === 'number') {
      if (!byComp) byComp = groupBy(function (i) { return instComp[i]; }, comps.length);
      return byComp[f.component] || [];
    }
    if (f.reference) {
      if (!refById) {
        refById = new Map();
        refs.forEach(function (r, k) { if (!refById.has(r.id)) refById.set(r.id, k); });
      }
      return refById.has(f.reference) ? instancesOfRef(refById.get(f.reference)) : [];
    }
    return [];
  }

  function renderFindings() {
    var findings = D.findings || [];
    var ul = $('findings');
    $('findings-count').textContent = '(' + findings.length + ')';
    if (!findings.length) {
      ul.appendChild(el('li', 'muted', 'No findings.'));
      return;
    }
    findings.forEach(function (f) {
      var li = el('li');
      li.appendChild(el('span', 'sev ' + f.severity, f.severity));
      li.appendChild(el('span', 'code', f.code));
      var where = f.line ? ' (line ' + f.line + (f.column ? ', column ' + f.column : '') + ')' : '';
      li.appendChild(el('div', null, f.message + where));
      var inst = instancesOfFinding(f);
      if (inst.length) {
        li.appendChild(link(inst.length === 1 ? pathOf(inst[0]) : 'select its ' + inst.length + ' instances',
                            function () { select(inst, inst.length === 1 ? inst[0] : -1, 'findings'); }));
      }
      ul.appendChild(li);
    });
  }

  // ---- 3D view of the placements ----------------------------------------------

  var view = (function () {
    var canvas = $('view'), wrap = $('view-wrap'), tip = $('view-tip');
    var ctx = canvas.getContext('2d');
    var pts = new Float32Array(3 * n);
    var screen = new Float32Array(2 * n);
    var center = [0, 0, 0], radius = 1;
    var yaw = -0.9, pitch = 0.5, dist = 3, fov = 0.8;
    var target = [0, 0, 0];
    var width = 1, height = 1, ratio = 1;
    var pending = false;

    for (var i = 0; i < n; i++) {
      pts[3 * i] = world[12 * i + 9];
      pts[3 * i + 1] = world[12 * i + 10];
      pts[3 * i + 2] = world[12 * i + 11];
    }
    (function bounds() {
      if (!n) return;
      var lo = [Infinity, Infinity, Infinity], hi = [-Infinity, -Infinity, -Infinity];
      for (var i = 0; i < n; i++) {
        for (var k = 0; k < 3; k++) {
          var v = pts[3 * i + k];
          if (!isFinite(v)) continue;
          if (v < lo[k]) lo[k] = v;
          if (v > hi[k]) hi[k] = v;
        }
      }
      for (var k2 = 0; k2 < 3; k2++) {
        if (lo[k2] > hi[k2]) { lo[k2] = 0; hi[k2] = 0; }
        center[k2] = (lo[k2] + hi[k2]) / 2;
      }
      radius = Math.hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]) / 2;
      if (!(radius > 1e-9)) radius = 1;
    })();

    function fit() {
      target = center.slice();
      dist = radius / Math.tan(fov / 2) * 1.25;
      draw();
    }

    var eye = [0, 0, 0], right = [0, 0, 0], up = [0, 0, 0], fwd = [0, 0, 0], focal = 1;
    function camera() {
      var cp = Math.cos(pitch), sp = Math.sin(pitch), cy = Math.cos(yaw), sy = Math.sin(yaw);
      var back = [cp * cy, cp * sy, sp];
      fwd = [-back[0], -back[1], -back[2]];
      eye = [target[0] + back[0] * dist, target[1] + back[1] * dist, target[2] + back[2] * dist];
      right = [fwd[1], -fwd[0], 0];
      var rl = Math.hypot(right[0], right[1]) || 1;
      right = [right[0] / rl, right[1] / rl, 0];
      up = [right[1] * fwd[2] - right[2] * fwd[1], right[2] * fwd[0] - right[0] * fwd[2], right[0] * fwd[1] - right[1] * fwd[0]];
      focal = (height / 2) / Math.tan(fov / 2);
    }

    var projected = [0, 0, 0];
    function project(x, y, z) {
      var vx = x - eye[0], vy = y - eye[1], vz = z - eye[2];
      var zc = vx * fwd[0] + vy * fwd[1] + vz * fwd[2];
      if (!(zc > dist * 1e-3)) return false;
      projected[0] = width / 2 + focal * (vx * right[0] + vy * right[1] + vz * right[2]) / zc;
      projected[1] = height / 2 - focal * (vx * up[0] + vy * up[1] + vz * up[2]) / zc;
      projected[2] = zc;
      return true;
    }

    function resize() {
      ratio = window.devicePixelRatio || 1;
      width = Math.max(1, wrap.clientWidth);
      height = Math.max(1, wrap.clientHeight);
      canvas.width = Math.round(width * ratio);
      canvas.height = Math.round(height * ratio);
      draw();
    }

    function draw() {
      if (pending) return;
      pending = true;
      requestAnimationFrame(paint);
    }

    var AXIS_COLOURS = ['#ff5a4f', '#4cd964', '#4a9dff'];
    function paint() {
      pending = false;
      camera();
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.fillStyle = '#141b24';
      ctx.fillRect(0, 0, canvas.width, canvas.height);
      var i;
      for (i = 0; i < n; i++) {
        if (project(pts[3 * i], pts[3 * i + 1], pts[3 * i + 2])) {
          screen[2 * i] = projected[0];
          screen[2 * i + 1] = projected[1];
        } else {
          screen[2 * i] = NaN;
          screen[2 * i + 1] = NaN;
        }
      }
      if (n > FRAME_LIMIT) paintPoints(); else paintFrames();
      ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
      paintSelection();
      paintGizmo();
    }

    // Each instance's frame: its three axes from its origin, in one path per
    // colour, and a dot at the origin.
    function paintFrames() {
      ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
      var len = radius * 0.08;
      ctx.lineWidth = 1.5;
      for (var a = 0; a < 3; a++) {
        ctx.beginPath();
        for (var i = 0; i < n; i++) {
          var sx = screen[2 * i], sy = screen[2 * i + 1];
          if (sx !== sx) continue;
          var o = 12 * i, ux = world[o + 3 * a], uy = world[o + 3 * a + 1], uz = world[o + 3 * a + 2];
          var ul = Math.hypot(ux, uy, uz) || 1;
          if (!project(pts[3 * i] + len * ux / ul, pts[3 * i + 1] + len * uy / ul, pts[3 * i + 2] + len * uz / ul)) continue;
          ctx.moveTo(sx, sy);
          ctx.lineTo(projected[0], projected[1]);
        }
        ctx.strokeStyle = AXIS_COLOURS[a];
        ctx.stroke();
      }
      ctx.fillStyle = '#e8edf3';
      ctx.beginPath();
      for (var j = 0; j < n; j++) {
        var x = screen[2 * j], y = screen[2 * j + 1];
        if (x !== x) continue;
        ctx.rect(x - 1.5, y - 1.5, 3, 3);
      }
      ctx.fill();
    }

    // Many instances: points written straight into one pixel buffer, nearer
    // ones brighter.
    function paintPoints() {
      var w = canvas.width, h = canvas.height;
      var image = ctx.createImageData(w, h);
      var px = new Uint32Array(image.data.buffer);
      px.fill(0xFF241B14);  // the background, #141b24 (bytes R, G, B, A)
      var near = dist - radius, span = 2 * radius || 1;
      var size = ratio > 1.5 ? 2 : 1;
      for (var i = 0; i < n; i++) {
        var sx = screen[2 * i], sy = screen[2 * i + 1];
        if (sx !== sx) continue;
        var x = Math.round(sx * ratio), y = Math.round(sy * ratio);
        if (x < 0 || y < 0 || x + size >= w || y + size >= h) continue;
        project(pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]);
        var t = Math.max(0, Math.min(1, (projected[2] - near) / span));
        var g = Math.round(235 - 140 * t);
        var colour = (255 << 24) | (255 << 16) | (g << 8) | Math.round(g * 0.75);  // ABGR
        for (var dy = 0; dy <= size; dy++) for (var dx = 0; dx <= size; dx++) px[(y + dy) * w + x + dx] = colour;
      }
      ctx.putImageData(image, 0, 0);
    }

    function paintSelection() {
      if (!selection.length) return;
      ctx.strokeStyle = '#ffcc33';
      ctx.lineWidth = 2;
      ctx.beginPath();
      var count = Math.min(selection.length, 50000);
      for (var k = 0; k < count; k++) {
        var i = selection[k], sx = screen[2 * i], sy = screen[2 * i + 1];
        if (sx !== sx) continue;
        ctx.moveTo(sx + 6, sy);
        ctx.arc(sx, sy, 6, 0, 2 * Math.PI);
      }
      ctx.stroke();
      if (focus >= 0 && screen[2 * focus] === screen[2 * focus]) {
        ctx.strokeStyle = '#ffffff';
        ctx.beginPath();
        ctx.arc(screen[2 * focus], screen[2 * focus + 1], 10, 0, 2 * Math.PI);
        ctx.stroke();
      }
    }

    // The directions of the top product's axes, in a corner.
    function paintGizmo() {
      var ox = width - 40, oy = height - 40;
      var axes = [[1, 0, 0], [0, 1, 0], [0, 0, 1]], names = ['x', 'y', 'z'];
      ctx.lineWidth = 2;
      ctx.font = '11px sans-serif';
      for (var a = 0; a < 3; a++) {
        var v = axes[a];
        var dx = v[0] * right[0] + v[1] * right[1] + v[2] * right[2];
        var dy = -(v[0] * up[0] + v[1] * up[1] + v[2] * up[2]);
        ctx.strokeStyle = ctx.fillStyle = AXIS_COLOURS[a];
        ctx.beginPath();
        ctx.moveTo(ox, oy);
        ctx.lineTo(ox + 24 * dx, oy + 24 * dy);
        ctx.stroke();
        ctx.fillText(names[a], ox + 30 * dx - 3, oy + 30 * dy + 4);
      }
    }

    function nearest(mx, my, within) {
      var best = -1, bestD = within * within;
      for (var i = 0; i < n; i++) {
        var dx = screen[2 * i] - mx, dy = screen[2 * i + 1] - my;
        var d = dx * dx + dy * dy;
        if (d < bestD) { bestD = d; best = i; }
      }
      return best;
    }

    var drag = null;
    canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    canvas.addEventListener('mousedown', function (e) {
      drag = {x: e.clientX, y: e.clientY, moved: false, pan: e.button !== 0 || e.shiftKey};
      canvas.style.cursor = 'grabbing';
      e.preventDefault();
    });
    window.addEventListener('mousemove', function (e) {
      if (drag) {
        var dx = e.clientX - drag.x, dy = e.clientY - drag.y;
        if (Math.abs(dx) + Math.abs(dy) > 2) drag.moved = true;
        drag.x = e.clientX;
        drag.y = e.clientY;
        if (drag.pan) {
          var k = 2 * dist * Math.tan(fov / 2) / height;
          for (var a = 0; a < 3; a++) target[a] += (-dx * right[a] + dy * up[a]) * k;
        } else {
          yaw -= dx * 0.01;
          pitch = Math.max(-1.55, Math.min(1.55, pitch + dy * 0.01));
        }
        tip.hidden = true;
        draw();
        return;
      }
      if (e.target !== canvas) return;
      var box = canvas.getBoundingClientRect();
      var i = nearest(e.clientX - box.left, e.clientY - box.top, 8);
      if (i < 0) { tip.hidden = true; return; }
      tip.textContent = labelOf(i) + ' \u2014 ' + pathOf(i);
      tip.style.left = Math.min(screen[2 * i] + 12, width - 260) + 'px';
      tip.style.top = (screen[2 * i + 1] + 12) + 'px';
      tip.hidden = false;
    });
    window.addEventListener('mouseup', function (e) {
      if (!drag) return;
      var click = !drag.moved && e.target === canvas;
      drag = null;
      canvas.style.cursor = 'grab';
      if (!click) return;
      var box = canvas.getBoundingClientRect();
      var i = nearest(e.clientX - box.left, e.clientY - box.top, 8);
      if (i >= 0) select([i], i, 'view');
    });
    canvas.addEventListener('mouseleave', function () { tip.hidden = true; });
    canvas.addEventListener('wheel', function (e) {
      e.preventDefault();
      dist = Math.max(radius * 1e-3, Math.min(radius * 1e3, dist * Math.exp(e.deltaY * 0.0015)));
      draw();
    }, {passive: false});
    canvas.addEventListener('dblclick', fit);

    if (typeof ResizeObserver === 'function') new ResizeObserver(resize).observe(wrap);
    window.addEventListener('resize', resize);
    var empty = $('view-empty');
    if (!n) {
      empty.textContent = D.root === null || D.root < 0 ? 'No product structure in this file.' : 'No instances to draw.';
      empty.hidden = false;
    }
    fit();
    return {draw: draw, resize: resize};
  })();

  // ---- Start ------------------------------------------------------------------------

  var firstKind = 0;
  lists.forEach(function (l, k) { if (l.kind === D.kind) firstKind = k; });
  useList(firstKind);
  renderFindings();
  computeRows();
  renderTree();
  view.resize();
  if (!n) $('tree-rows').appendChild(el('div', 'muted', D.root === null || D.root < 0 ? '  No product structure.' : ''));
  document.body.dataset.ready = '1';
})();
