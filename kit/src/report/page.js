// The E-BOM report page. Everything it shows comes from what `ebom report`
// writes into the page: a JSON header in #ebom-data (the facts, the parts
// lists' columns, the findings, the table of blocks) and the typed blocks in
// #ebom-blocks: the components of the model (a graph: a component shared by
// several parents is written once), the references, documents and parts
// lists. The script
// expands the instance paths once into flat typed arrays and renders only
// what is on screen: the tree is a virtual list, the 3D view draws all
// placements from one buffer. Texts of the file only ever reach the page
// through textContent.
(function () {
  'use strict';

  // ---- The data: a JSON header and deflated typed blocks -------------------

  // The blocks' bytes as written: base64 of one zlib stream, which the
  // browser's own DecompressionStream opens where it has one, and inflate()
  // below elsewhere.
  function base64Bytes(text) {
    var bin = atob(text), out = new Uint8Array(bin.length);
    for (var i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out;
  }

  // A plain inflate of a zlib stream (RFC 1950, 1951) into size bytes: the
  // header and the checksum are skipped, the three kinds of deflate block read.
  function inflate(src, size) {
    var out = new Uint8Array(size), op = 0, pos = 2, acc = 0, have = 0;
    function bits(n) {
      while (have < n) {
        if (pos >= src.length) throw new Error('the page\u2019s data ends early');
        acc |= src[pos++] << have;
        have += 8;
      }
      var v = acc & ((1 << n) - 1);
      acc >>>= n;
      have -= n;
      return v;
    }
    function table(lengths, from, count) {
      var t = {counts: new Uint16Array(16), symbols: new Uint16Array(count)}, offs = new Uint16Array(16), k;
      for (k = 0; k < count; k++) t.counts[lengths[from + k]]++;
      t.counts[0] = 0;
      for (k = 1; k < 16; k++) offs[k] = offs[k - 1] + t.counts[k - 1];
      for (k = 0; k < count; k++) if (lengths[from + k]) t.symbols[offs[lengths[from + k]]++] = k;
      return t;
    }
    function decode(t) {
      var code = 0, first = 0, index = 0;
      for (var len = 1; len < 16; len++) {
        code |= bits(1);
        var count = t.counts[len];
        if (code - first < count) return t.symbols[index + code - first];
        index += count;
        first = (first + count) << 1;
        code <<= 1;
      }
      throw new Error('the page\u2019s data is damaged');
    }
    var LBASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258];
    var LEXTRA = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0];
    var DBASE = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073,
                 4097, 6145, 8193, 12289, 16385, 24577];
    var DEXTRA = [0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13];
    var ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];
    var fixed = new Uint8Array(288 + 30), k;
    for (k = 0; k < 288; k++) fixed[k] = k < 144 ? 8 : k < 256 ? 9 : k < 280 ? 7 : 8;
    for (k = 288; k < 318; k++) fixed[k] = 5;
    var fixedLit = table(fixed, 0, 288), fixedDist = table(fixed, 288, 30);
    var last = 0;
    while (!last) {
      last = bits(1);
      var type = bits(2), lit, dist;
      if (type === 0) {
        acc = 0;
        have = 0;
        var len = src[pos] | (src[pos + 1] << 8);
        pos += 4;
        if (pos + len > src.length || op + len > size) throw new Error('the page\u2019s data is damaged');
        out.set(src.subarray(pos, pos + len), op);
        pos += len;
        op += len;
        continue;
      }
      if (type === 1) {
        lit = fixedLit;
        dist = fixedDist;
      } else if (type === 2) {
        var hlit = bits(5) + 257, hdist = bits(5) + 1, hclen = bits(4) + 4;
        var lengths = new Uint8Array(320);
        for (k = 0; k < hclen; k++) lengths[ORDER[k]] = bits(3);
        var codeLengths = table(lengths, 0, 19);
        lengths = new Uint8Array(hlit + hdist);
        for (k = 0; k < hlit + hdist;) {
          var sym = decode(codeLengths), repeat = 0, value = 0;
          if (sym < 16) { lengths[k++] = sym; continue; }
          if (sym === 16) { if (!k) throw new Error('the page\u2019s data is damaged'); value = lengths[k - 1]; repeat = 3 + bits(2); }
          else if (sym === 17) repeat = 3 + bits(3);
          else repeat = 11 + bits(7);
          if (k + repeat > hlit + hdist) throw new Error('the page\u2019s data is damaged');
          while (repeat--) lengths[k++] = value;
        }
        lit = table(lengths, 0, hlit);
        dist = table(lengths, hlit, hdist);
      } else {
        throw new Error('the page\u2019s data is damaged');
      }
      for (;;) {
        var s = decode(lit);
        if (s < 256) {
          if (op >= size) throw new Error('the page\u2019s data is damaged');
          out[op++] = s;
        } else if (s === 256) {
          break;
        } else {
          s -= 257;
          if (s >= 29) throw new Error('the page\u2019s data is damaged');
          var length = LBASE[s] + bits(LEXTRA[s]);
          var ds = decode(dist);
          if (ds >= 30) throw new Error('the page\u2019s data is damaged');
          var back = DBASE[ds] + bits(DEXTRA[ds]);
          if (back > op || op + length > size) throw new Error('the page\u2019s data is damaged');
          for (var m = 0; m < length; m++, op++) out[op] = out[op - back];
        }
      }
    }
    if (op !== size) throw new Error('the page\u2019s data is damaged');
    return out;
  }

  function unpack(packed, size) {
    var native = typeof DecompressionStream === 'function' && typeof Response === 'function';
    document.body.dataset.inflate = native ? 'browser' : 'script';  // which one opened the data
    if (native) {
      var stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate'));
      return new Response(stream).arrayBuffer().then(function (b) { return new Uint8Array(b); });
    }
    return Promise.resolve().then(function () { return inflate(packed, size); });
  }

  // The blocks by name: typed arrays (values little-endian, as every browser
  // holds them, their bytes unshuffled) and the text table as an array.
  var WIDTH = {u8: 1, u32: 4, i32: 4, f64: 8};
  var TYPE = {u8: Uint8Array, u32: Uint32Array, i32: Int32Array, f64: Float64Array};
  function readBlocks(raw, list) {
    var blocks = {};
    list.forEach(function (entry) {
      var name = entry[0], type = entry[1], count = entry[2], at = entry[3];
      if (type === 'text') {
        var texts = new TextDecoder().decode(raw.subarray(at)).split('\u0000');
        texts.length = count;
        blocks[name] = texts;
        return;
      }
      var w = WIDTH[type];
      if (!w) return;  // a kind of block this page does not know
      var bytes = new Uint8Array(count * w);
      for (var b = 0; b < w; b++) {
        var plane = at + b * count;
        for (var i = 0, o = b; i < count; i++, o += w) bytes[o] = raw[plane + i];
      }
      blocks[name] = new TYPE[type](bytes.buffer);
    });
    return blocks;
  }

  var D = JSON.parse(document.getElementById('ebom-data').textContent);
  var packedText = document.getElementById('ebom-blocks').textContent;
  unpack(base64Bytes(packedText), D.data.size).then(function (raw) {
    packedText = null;
    show(readBlocks(raw, D.data.blocks));
  }).catch(function (e) {
    document.getElementById('title').textContent = 'E-BOM report: the page cannot be read (' + e.message + ')';
    document.body.dataset.ready = 'failed';
  });

  // Everything the page shows, from the blocks.
  function show(B) {
    var IDENTITY = [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0];
    // The page expands at most this many instance paths; a file whose shared
    // assemblies multiply beyond it is shown cut, and says so.
    var INSTANCE_LIMIT = 2000000;
    // Up to this many instances the view draws each one as its box; beyond it,
    // points, and the boxes of the first levels.
    var BOX_LIMIT = 4000;
    var ROW_HEIGHT = 22;
    var TABLE_ROWS = 2000;

    function $(id) { return document.getElementById(id); }
    function el(tag, cls, text) {
      var e = document.createElement(tag);
      if (cls) e.className = cls;
      if (text !== undefined && text !== null) e.textContent = String(text);
      return e;
    }

    var T = B.texts;
    var C = D.counts.components;
    var cId = B['component.id'], cName = B['component.name'], cRef = B['component.reference'];
    var cStart = B['component.childStart'], cChildren = B['component.children'];
    var cRot = B['component.rotation'], cMove = B['component.translation'], ROT = B.rotations;
    function compId(c) { return T[cId[c]]; }
    function compName(c) { return T[cName[c]]; }
    function compRef(c) { return cRef[c]; }
    function compPosition(c) {
      var r = 9 * cRot[c], p = [];
      for (var k = 0; k < 9; k++) p.push(ROT[r + k]);
      p.push(cMove[3 * c], cMove[3 * c + 1], cMove[3 * c + 2]);
      return p;
    }

    // Attributes of owner k: the references, then the documents.
    var aStart = B['attribute.start'], aName = B['attribute.name'], aValue = B['attribute.value'];
    var aType = B['attribute.type'];
    function attributesOf(k) {
      var list = [];
      for (var a = aStart[k]; a < aStart[k + 1]; a++) list.push([T[aName[a]], T[aValue[a]], T[aType[a]]]);
      return list;
    }
    var R = D.counts.references;
    var refs = new Array(R);
    (function () {
      var id = B['reference.id'], name = B['reference.name'], doc = B['reference.document'];
      var start = B['reference.repStart'], rid = B['rep.id'], rname = B['rep.name'];
      var sid = B['rep.shapeId'], stype = B['rep.shapeType'], rdoc = B['rep.document'];
      for (var r = 0; r < R; r++) {
        var reps = [];
        for (var k = start[r]; k < start[r + 1]; k++) reps.push([T[rid[k]], T[rname[k]], T[sid[k]], T[stype[k]], rdoc[k]]);
        refs[r] = {id: T[id[r]], name: T[name[r]], document: T[doc[r]], reps: reps, attributes: attributesOf(r)};
      }
    })();
    var docs = new Array(D.counts.documents);
    (function () {
      var id = B['document.id'], name = B['document.name'], path = B['document.path'], type = B['document.type'];
      var source = B['document.source'], start = B['document.pointsStart'], points = B['document.points'];
      var issued = B['document.issuedFrom'];
      for (var d = 0; d < docs.length; d++) {
        docs[d] = {id: T[id[d]], name: T[name[d]], path: T[path[d]], type: T[type[d]], source: T[source[d]],
                   pointsTo: Array.prototype.slice.call(points.subarray(start[d], start[d + 1])),
                   issuedFrom: issued[d], attributes: attributesOf(R + d)};
      }
    })();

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
      var count = new Float64Array(C);
      var state = new Uint8Array(C);  // 0 new, 1 open, 2 done
      var stack = [root], k;
      while (stack.length) {
        var c = stack[stack.length - 1];
        if (state[c] === 0) {
          state[c] = 1;
          for (k = cStart[c]; k < cStart[c + 1]; k++) if (state[cChildren[k]] === 0) stack.push(cChildren[k]);
          continue;
        }
        stack.pop();
        if (state[c] === 2) continue;
        var total = 1;
        // A component still open lies above: a cycle, which counts nothing here.
        for (k = cStart[c]; k < cStart[c + 1]; k++) if (state[cChildren[k]] === 2) total += count[cChildren[k]];
        count[c] = Math.min(total, INSTANCE_LIMIT + 1);
        state[c] = 2;
      }
      return count;
    }

    // out[o..o+12] = the parent's placement P (at po) after component c's own.
    function compose(P, po, c, out, o) {
      var L = ROT, l = 9 * cRot[c], t = 3 * c;
      for (var j = 0; j < 3; j++) {
        for (var i = 0; i < 3; i++) {
          out[o + 3 * j + i] = P[po + i] * L[l + 3 * j] + P[po + 3 + i] * L[l + 3 * j + 1] + P[po + 6 + i] * L[l + 3 * j + 2];
        }
      }
      for (var r = 0; r < 3; r++) {
        out[o + 9 + r] = P[po + r] * cMove[t] + P[po + 3 + r] * cMove[t + 1] + P[po + 6 + r] * cMove[t + 2] + P[po + 9 + r];
      }
    }

    // instEdge: the place of each instance among its parent's children (its
    // entry in the children block), which the view's layout goes by.
    var instEdge;
    function expand() {
      if (D.root === null || D.root < 0 || D.root >= C) return;
      var total = Math.min(pathCounts(D.root)[D.root], INSTANCE_LIMIT);
      instComp = new Int32Array(total);
      instParent = new Int32Array(total);
      instDepth = new Int32Array(total);
      instEnd = new Int32Array(total);
      instHead = new Int32Array(total);
      instEdge = new Int32Array(total);
      world = new Float64Array(12 * total);
      var onPath = new Uint8Array(C);
      // Entries: component, parent instance, edge; a negative component closes
      // the path of the instance -component-1 once its subtree is done.
      var stack = [D.root, -1, -1];
      while (stack.length) {
        var edge = stack.pop(), par = stack.pop(), c = stack.pop();
        if (c < 0) { onPath[instComp[-c - 1]] = 0; continue; }
        if (n >= total) { truncated = true; continue; }
        if (onPath[c]) continue;  // a cycle: the file's component below itself
        var i = n++;
        instComp[i] = c;
        instParent[i] = par;
        instEdge[i] = edge;
        instDepth[i] = par < 0 ? 0 : instDepth[par] + 1;
        instHead[i] = instDepth[i] < PATHS.head ? i : instHead[par];
        if (par < 0) {
          compose(IDENTITY, 0, c, world, 12 * i);
        } else {
          compose(world, 12 * par, c, world, 12 * i);
        }
        onPath[c] = 1;
        stack.push(-i - 1, 0, 0);
        for (var m = cStart[c + 1] - 1; m >= cStart[c]; m--) stack.push(cChildren[m], i, m);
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
      haystack = new Array(C);
      var refText = refs.map(function (r) {
        var parts = [r.id, r.name];
        for (var k = 0; k < r.attributes.length; k++) parts.push(r.attributes[k][1]);
        return parts.join('\u0001');
      });
      for (var c = 0; c < C; c++) {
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
        filterTable();
        view.draw();
        return;
      }
      if (!haystack) buildHaystack();
      if (!filter) savedExpanded = expanded.slice();
      var match = new Uint8Array(C);
      for (var c = 0; c < C; c++) if (haystack[c].indexOf(q) >= 0) match[c] = 1;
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
      filterTable();
      view.draw();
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

    // Each list's rows come from its blocks when it is first shown; its columns
    // are the bom command's: those of the header, then one per attribute name
    // of its references in the order the rows first name them.
    var lists = (D.partsLists || []).map(function (l) {
      return {kind: l.kind, perParent: l.perParent, baseColumns: l.columns, count: l.rows, rows: null, columns: null};
    });
    var list = null, order = [], shownOrder = [], sortCol = -1, sortDir = 1, shownRows = TABLE_ROWS;
    var kindEl = $('kind');
    lists.forEach(function (l, k) {
      var o = el('option', null, l.kind);
      o.value = k;
      kindEl.appendChild(o);
    });
    kindEl.addEventListener('change', function () { useList(+kindEl.value); });

    // A row: {ref, parentRef (undefined in the lists not counted per parent),
    // level, cells} with one cell per column.
    function expandRows(l) {
      if (l.rows) return;
      var at = 'list.' + l.kind + '.';
      var ref = B[at + 'ref'], level = B[at + 'level'], item = B[at + 'item'], quantity = B[at + 'quantity'];
      var assembly = B[at + 'assembly'], parentRef = B[at + 'parentRef'], parent = B[at + 'parent'];
      var names = [], known = new Map(), r, k;
      for (r = 0; r < l.count; r++) {
        var attrs = refs[ref[r]] ? refs[ref[r]].attributes : [];
        for (k = 0; k < attrs.length; k++) if (!known.has(attrs[k][0])) { known.set(attrs[k][0], names.length); names.push(attrs[k][0]); }
      }
      l.columns = l.baseColumns.concat(names);
      l.attributeFrom = l.baseColumns.length;
      l.rows = new Array(l.count);
      for (r = 0; r < l.count; r++) {
        var reference = refs[ref[r]] || {id: '', name: '', document: '', attributes: []};
        var q = T[quantity[r]], qn = Number(q);
        var values = {Level: level[r], Item: T[item[r]], Parent: parent ? T[parent[r]] : '',
                      Quantity: Number.isSafeInteger(qn) ? qn : q, Kind: assembly[r] ? 'assembly' : 'part',
                      Reference: reference.id, Name: reference.name, Document: reference.document};
        var cells = l.baseColumns.map(function (c) { return values[c]; });
        for (k = 0; k < names.length; k++) cells.push('');
        // The first attribute of a name, as the bom command takes it.
        for (k = reference.attributes.length - 1; k >= 0; k--) {
          cells[l.attributeFrom + known.get(reference.attributes[k][0])] = reference.attributes[k][1];
        }
        l.rows[r] = {ref: ref[r], parentRef: parentRef ? parentRef[r] : undefined, level: level[r], cells: cells};
      }
    }

    function useList(k) {
      list = lists[k] || null;
      if (list) expandRows(list);
      kindEl.value = k;
      sortCol = -1;
      sortDir = 1;
      shownRows = TABLE_ROWS;
      order = list ? list.rows.map(function (_, r) { return r; }) : [];
      filterTable();
      if (focus >= 0 || selection.length) markRowsOf(focus >= 0 ? focus : selection[0]);
    }

    // With a search, the rows that count a matching instance: in the lists
    // counted per parent, one below a parent of that row's reference.
    function filterTable() {
      if (!list) { shownOrder = order; renderTable(); return; }
      if (!filter) {
        shownOrder = order;
      } else {
        var refHit = new Uint8Array(refs.length), pairs = new Set();
        for (var i = 0; i < n; i++) {
          if (!filter.hit[i]) continue;
          var r = refOfInstance(i);
          if (r < 0) continue;
          refHit[r] = 1;
          var p = instParent[i];
          if (p < 0) continue;
          pairs.add(refOfInstance(p) + ':' + r);
          if (instParent[p] < 0) pairs.add('-1:' + r);
        }
        var rowsOfList = list.rows;
        shownOrder = order.filter(function (k) {
          var row = rowsOfList[k];
          return list.perParent ? pairs.has(row.parentRef + ':' + row.ref) : refHit[row.ref] === 1;
        });
      }
      renderTable();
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
      filterTable();
    }

    var markedRows = {};
    function renderTable() {
      var table = $('parts'), head = table.tHead, body = table.tBodies[0];
      head.textContent = '';
      body.textContent = '';
      if (!list) { $('parts-status').textContent = 'no parts list'; return; }
      var tr = el('tr');
      var itemCol = list.columns.indexOf('Item'), indent = list.columns.indexOf('Level') >= 0;
      list.columns.forEach(function (name, col) {
        var numeric = list.rows.length && typeof list.rows[0].cells[col] === 'number';
        var th = el('th', numeric ? 'num' : (col >= list.attributeFrom ? 'attr' : ''), name);
        if (col === sortCol) th.className += sortDir > 0 ? ' asc' : ' desc';
        th.addEventListener('click', function () { sortBy(col); });
        tr.appendChild(th);
      });
      head.appendChild(tr);
      var frag = document.createDocumentFragment();
      var count = Math.min(shownOrder.length, shownRows);
      for (var k = 0; k < count; k++) {
        var r = shownOrder[k], row = list.rows[r];
        var line = el('tr', markedRows[r] ? 'sel' : '');
        line.dataset.row = r;
        for (var c = 0; c < row.cells.length; c++) {
          var v = row.cells[c];
          var td = el('td', typeof v === 'number' ? 'num' : c >= list.attributeFrom ? 'attr' : list.columns[c] === 'Document' ? 'doc' : '',
                        v === null ? '' : v);
          // The indented list shows each row's depth by its Item.
          if (indent && c === itemCol) td.style.paddingLeft = (8 + 14 * Math.min(Math.max(row.level - 1, 0), 30)) + 'px';
          line.appendChild(td);
        }
        frag.appendChild(line);
      }
      if (shownOrder.length > count) {
        var more = el('tr');
        var cell = el('td', 'muted', 'show all ' + shownOrder.length.toLocaleString('en') + ' rows');
        cell.colSpan = list.columns.length;
        cell.dataset.more = '1';
        more.appendChild(cell);
        frag.appendChild(more);
      }
      body.appendChild(frag);
      var total = list.rows.length;
      $('parts-status').textContent = (shownOrder.length === total ? '' : shownOrder.length.toLocaleString('en') + ' of ') +
          total.toLocaleString('en') + ' row' + (total === 1 ? '' : 's');
    }

    // A field as the bom command writes it in CSV: quoted when it holds a comma,
    // a quote or a line break, and a text a spreadsheet would run as a formula
    // quoted with a leading apostrophe.
    function csvField(value) {
      var text = String(value);
      var formula = /^[=+\-@\t\r]/.test(text) && !/^[+-]?[0-9]+(\.[0-9]+)?([eE][+-]?[0-9]+)?$/.test(text);
      if (!formula && !/[,"\r\n]/.test(text)) return text;
      return '"' + (formula ? "'" : '') + text.replace(/"/g, '""') + '"';
    }

    // The list as shown (its search and its order) as CSV.
    function shownCsv() {
      if (!list) return '';
      var lines = [list.columns.map(csvField).join(',')];
      shownOrder.forEach(function (r) { lines.push(list.rows[r].cells.map(csvField).join(',')); });
      return lines.join('\r\n') + '\r\n';
    }

    $('csv').addEventListener('click', function () {
      if (!list) return;
      var blob = new Blob([shownCsv()], {type: 'text/csv;charset=utf-8'});
      var a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = (D.file || 'e-bom').replace(/\.[^.]*$/, '') + '-' + list.kind + '.csv';
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(function () { URL.revokeObjectURL(a.href); }, 10000);
    });

    // The instances a row counts: those of its reference, and when the row names
    // the parent reference it is counted under, only those under such a parent.
    function instancesOfRow(row) {
      var all = instancesOfRef(row.ref);
      if (row.parentRef === undefined) return all;
      return all.filter(function (i) { return rowMatches(row, i); });
    }

    function rowMatches(row, i) {
      if (row.ref !== refOfInstance(i)) return false;
      if (row.parentRef === undefined) return true;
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
      if (first >= 0 && shownOrder.indexOf(first) >= shownRows) shownRows = shownOrder.length;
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
      if (cell && cell.dataset.more) { shownRows = shownOrder.length; renderTable(); return; }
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

    // Before anything is selected: the product in figures.
    var summaryLines = null;
    function summary(box) {
      if (!summaryLines) {
        var used = new Uint8Array(refs.length), assemblies = new Uint8Array(refs.length), deepest = 0, k;
        for (k = 0; k < n; k++) {
          var r = refOfInstance(k);
          if (instDepth[k] > deepest) deepest = instDepth[k];
          if (r < 0 || r >= refs.length) continue;
          used[r] = 1;
          if (instEnd[k] > k + 1) assemblies[r] = 1;
        }
        var usedCount = 0, assemblyCount = 0;
        for (k = 0; k < refs.length; k++) { usedCount += used[k]; assemblyCount += used[k] & assemblies[k]; }
        var counts = D.findingCounts || {error: 0, warning: 0, info: 0};
        var top = n ? refOfInstance(0) : -1;
        summaryLines = [
          ['product', n ? labelOf(0) : 'none'],
          ['reference', top >= 0 && top < refs.length ? refs[top].id : ''],
          ['file', D.file || ''],
          ['instances', n.toLocaleString('en') + (truncated ? ' (cut at the page\u2019s limit)' : '')],
          ['levels', n ? (deepest + 1).toLocaleString('en') : '0'],
          ['references used', usedCount.toLocaleString('en') + ' of ' + refs.length.toLocaleString('en')],
          ['distinct parts', (usedCount - assemblyCount).toLocaleString('en')],
          ['assemblies', assemblyCount.toLocaleString('en')],
          ['documents', docs.length.toLocaleString('en')],
          ['findings', counts.error + ' error' + (counts.error === 1 ? '' : 's') + ', ' + counts.warning + ' warning' +
                       (counts.warning === 1 ? '' : 's') + ', ' + counts.info + ' info']
        ].filter(function (l) { return l[1] !== ''; });
      }
      box.appendChild(el('h2', null, 'Product'));
      box.appendChild(table(summaryLines));
      box.appendChild(el('p', 'muted', 'Select an instance in the tree, the view or the parts list to see it here.'));
    }

    function showDetails() {
      var box = $('details');
      box.textContent = '';
      if (focus < 0 && !selection.length) {
        summary(box);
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
        if (!byComp) byComp = groupBy(function (i) { return instComp[i]; }, C);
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

    // ---- 3D view -------------------------------------------------------------------

    // Each instance is drawn as the box of its reference in its place: the box
    // a reference's data gives (block "reference.box", six numbers, NaN when
    // unknown) or else, for an assembly, the box around what lies below it. An
    // instance with no box is a point. A file whose placements all lie on one
    // line or at one point (as generated files without geometry have them)
    // gets a layout of its structure instead: each assembly a plate with its
    // children in a grid on it, each part a unit cube.
    var view = (function () {
      var canvas = $('view'), wrap = $('view-wrap'), tip = $('view-tip'), scale = $('view-scale');
      var ctx = canvas.getContext('2d');
      var given = B['reference.box'] && B['reference.box'].length === 6 * R ? B['reference.box'] : null;
      var pts = new Float64Array(3 * n);      // each instance's anchor: its origin, or its box's centre in a layout
      var screen = new Float32Array(2 * n);
      var local = new Float64Array(6 * C);    // each component's box in its own frame, NaN when none
      var layout = false, placeOf = null;     // in a layout: each instance's corner
      var center = [0, 0, 0], radius = 1, lo = [0, 0, 0], hi = [0, 0, 0];
      var yaw = -0.9, pitch = 0.5, dist = 3, fov = 0.8;
      var target = [0, 0, 0];
      var width = 1, height = 1, ratio = 1;
      var pending = false;
      var i, k;

      // Components in an order that has each one after all below it; cycles
      // (a component below itself) are left out, as the instance tree leaves them.
      function bottomUp() {
        var orderOut = [], state = new Uint8Array(C), stack = D.root >= 0 && D.root < C ? [D.root] : [];
        while (stack.length) {
          var c = stack[stack.length - 1];
          if (state[c] === 0) {
            state[c] = 1;
            for (var m = cStart[c]; m < cStart[c + 1]; m++) if (state[cChildren[m]] === 0) stack.push(cChildren[m]);
            continue;
          }
          stack.pop();
          if (state[c] === 2) continue;
          state[c] = 2;
          orderOut.push(c);
        }
        return {order: orderOut, done: state};
      }

      function placementsOnALine() {
        if (n < 3) return false;
        var far = 0, best = 0, j;
        for (j = 0; j < n; j++) {
          var d = Math.hypot(world[12 * j + 9] - world[9], world[12 * j + 10] - world[10], world[12 * j + 11] - world[11]);
          if (d > best) { best = d; far = j; }
        }
        if (!(best > 1e-9)) return true;
        var ux = (world[12 * far + 9] - world[9]) / best, uy = (world[12 * far + 10] - world[10]) / best;
        var uz = (world[12 * far + 11] - world[11]) / best;
        for (j = 0; j < n; j++) {
          var vx = world[12 * j + 9] - world[9], vy = world[12 * j + 10] - world[10], vz = world[12 * j + 11] - world[11];
          var along = vx * ux + vy * uy + vz * uz;
          if (Math.hypot(vx - along * ux, vy - along * uy, vz - along * uz) > 1e-6 * best) return false;
        }
        return true;
      }

      function grow(box, o, x, y, z) {
        if (!(x === x && y === y && z === z)) return;
        if (!(box[o] <= x)) box[o] = x;
        if (!(box[o + 1] <= y)) box[o + 1] = y;
        if (!(box[o + 2] <= z)) box[o + 2] = z;
        if (!(box[o + 3] >= x)) box[o + 3] = x;
        if (!(box[o + 4] >= y)) box[o + 4] = y;
        if (!(box[o + 5] >= z)) box[o + 5] = z;
      }

      // The boxes of the file's placements, bottom up.
      function placedBoxes(walk) {
        local.fill(NaN);
        walk.order.forEach(function (c) {
          var o = 6 * c, r = cRef[c];
          if (given && r >= 0) {
            grow(local, o, given[6 * r], given[6 * r + 1], given[6 * r + 2]);
            grow(local, o, given[6 * r + 3], given[6 * r + 4], given[6 * r + 5]);
          }
          for (var m = cStart[c]; m < cStart[c + 1]; m++) {
            var ch = cChildren[m];
            if (walk.done[ch] !== 2) continue;
            var L = 9 * cRot[ch], t = 3 * ch, q = 6 * ch;
            if (local[q] !== local[q]) { grow(local, o, cMove[t], cMove[t + 1], cMove[t + 2]); continue; }
            for (var corner = 0; corner < 8; corner++) {
              var x = local[q + (corner & 1 ? 3 : 0)], y = local[q + (corner & 2 ? 4 : 1)], z = local[q + (corner & 4 ? 5 : 2)];
              grow(local, o, ROT[L] * x + ROT[L + 3] * y + ROT[L + 6] * z + cMove[t],
                   ROT[L + 1] * x + ROT[L + 4] * y + ROT[L + 7] * z + cMove[t + 1],
                   ROT[L + 2] * x + ROT[L + 5] * y + ROT[L + 8] * z + cMove[t + 2]);
            }
          }
        });
        for (var j = 0; j < n; j++) {
          pts[3 * j] = world[12 * j + 9];
          pts[3 * j + 1] = world[12 * j + 10];
          pts[3 * j + 2] = world[12 * j + 11];
        }
      }

      // The layout of the structure: sizes bottom up, then each instance's
      // corner from its parent's and its place among the parent's children.
      function layoutBoxes(walk) {
        var GAP = 0.5, edgeX = new Float64Array(cChildren.length), edgeY = new Float64Array(cChildren.length);
        walk.order.forEach(function (c) {
          var o = 6 * c, kids = [], m;
          for (m = cStart[c]; m < cStart[c + 1]; m++) if (walk.done[cChildren[m]] === 2) kids.push(m);
          local[o] = local[o + 1] = local[o + 2] = 0;
          if (!kids.length) { local[o + 3] = local[o + 4] = local[o + 5] = 1; return; }
          var cell = 0, tall = 0;
          kids.forEach(function (e) {
            var q = 6 * cChildren[e];
            cell = Math.max(cell, local[q + 3], local[q + 4]);
            tall = Math.max(tall, local[q + 5]);
          });
          cell += GAP;
          var cols = Math.ceil(Math.sqrt(kids.length)), rowsOf = Math.ceil(kids.length / cols);
          kids.forEach(function (e, j) {
            var q = 6 * cChildren[e];
            edgeX[e] = GAP / 2 + (j % cols) * cell + (cell - GAP - local[q + 3]) / 2;
            edgeY[e] = GAP / 2 + Math.floor(j / cols) * cell + (cell - GAP - local[q + 4]) / 2;
          });
          local[o + 3] = cols * cell;
          local[o + 4] = rowsOf * cell;
          local[o + 5] = tall + 0.25;
        });
        placeOf = new Float64Array(3 * n);
        for (var j = 0; j < n; j++) {
          var p = instParent[j];
          if (p >= 0) {
            placeOf[3 * j] = placeOf[3 * p] + edgeX[instEdge[j]];
            placeOf[3 * j + 1] = placeOf[3 * p + 1] + edgeY[instEdge[j]];
            placeOf[3 * j + 2] = placeOf[3 * p + 2] + 0.25;
          }
          var b = 6 * instComp[j];
          pts[3 * j] = placeOf[3 * j] + local[b + 3] / 2;
          pts[3 * j + 1] = placeOf[3 * j + 1] + local[b + 4] / 2;
          pts[3 * j + 2] = placeOf[3 * j + 2] + local[b + 5] / 2;
        }
      }

      // corner c (0..7) of instance j's box, into out[o..o+3]; false when it has none.
      function corner(j, c, out, o) {
        var b = 6 * instComp[j];
        if (local[b] !== local[b]) return false;
        var x = local[b + (c & 1 ? 3 : 0)], y = local[b + (c & 2 ? 4 : 1)], z = local[b + (c & 4 ? 5 : 2)];
        if (layout) {
          out[o] = placeOf[3 * j] + x;
          out[o + 1] = placeOf[3 * j + 1] + y;
          out[o + 2] = placeOf[3 * j + 2] + z;
        } else {
          var w = 12 * j;
          out[o] = world[w] * x + world[w + 3] * y + world[w + 6] * z + world[w + 9];
          out[o + 1] = world[w + 1] * x + world[w + 4] * y + world[w + 7] * z + world[w + 10];
          out[o + 2] = world[w + 2] * x + world[w + 5] * y + world[w + 8] * z + world[w + 11];
        }
        return true;
      }

      // The instances drawn as boxes: all of them when few, else those of the
      // first levels that fit in the bound.
      var boxed = [];
      function chooseBoxed() {
        var perDepth = [];
        for (var j = 0; j < n; j++) perDepth[instDepth[j]] = (perDepth[instDepth[j]] || 0) + 1;
        var upTo = -1, total = 0;
        while (upTo + 1 < perDepth.length && total + perDepth[upTo + 1] <= BOX_LIMIT) total += perDepth[++upTo];
        for (var m = 0; m < n; m++) if (instDepth[m] <= upTo && local[6 * instComp[m]] === local[6 * instComp[m]]) boxed.push(m);
      }

      if (n) {
        var walk = bottomUp();
        layout = placementsOnALine();
        if (layout) layoutBoxes(walk); else placedBoxes(walk);
        chooseBoxed();
        lo = [Infinity, Infinity, Infinity];
        hi = [-Infinity, -Infinity, -Infinity];
        var c3 = new Float64Array(3);
        var box6 = new Float64Array(6).fill(NaN);
        for (i = 0; i < n; i++) grow(box6, 0, pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]);
        for (k = 0; k < 8; k++) if (corner(0, k, c3, 0)) grow(box6, 0, c3[0], c3[1], c3[2]);
        for (k = 0; k < 3; k++) {
          lo[k] = box6[k] === box6[k] ? box6[k] : 0;
          hi[k] = box6[k + 3] === box6[k + 3] ? box6[k + 3] : 0;
          center[k] = (lo[k] + hi[k]) / 2;
        }
        radius = Math.hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]) / 2;
        if (!(radius > 1e-9)) radius = 1;
      }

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
        for (i = 0; i < n; i++) {
          if (project(pts[3 * i], pts[3 * i + 1], pts[3 * i + 2])) {
            screen[2 * i] = projected[0];
            screen[2 * i + 1] = projected[1];
          } else {
            screen[2 * i] = NaN;
            screen[2 * i + 1] = NaN;
          }
        }
        if (n > BOX_LIMIT) {
          paintPoints();
        } else {
          ctx.fillStyle = '#141b24';
          ctx.fillRect(0, 0, canvas.width, canvas.height);
        }
        ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
        paintGrid();
        paintBoxes();
        if (n <= BOX_LIMIT) paintDots();
        paintSelection();
        paintGizmo();
      }

      // A grid on the floor of the product, at a round spacing that the
      // corner names.
      function paintGrid() {
        if (!n) return;
        var span = Math.max(hi[0] - lo[0], hi[1] - lo[1], 2 * radius / 3);
        var raw = span / 10, step = Math.pow(10, Math.floor(Math.log10(raw)));
        if (raw / step > 5) step *= 5; else if (raw / step > 2) step *= 2;
        var x0 = Math.floor(lo[0] / step) * step - step, x1 = Math.ceil(hi[0] / step) * step + step;
        var y0 = Math.floor(lo[1] / step) * step - step, y1 = Math.ceil(hi[1] / step) * step + step;
        var z = lo[2];
        ctx.strokeStyle = '#26313e';
        ctx.lineWidth = 1;
        ctx.beginPath();
        function line(ax, ay, bx, by) {
          var parts = 8;
          for (var p = 0; p < parts; p++) {
            var t0 = p / parts, t1 = (p + 1) / parts;
            if (!project(ax + (bx - ax) * t0, ay + (by - ay) * t0, z)) continue;
            var sx = projected[0], sy = projected[1];
            if (!project(ax + (bx - ax) * t1, ay + (by - ay) * t1, z)) continue;
            ctx.moveTo(sx, sy);
            ctx.lineTo(projected[0], projected[1]);
          }
        }
        var count = 0;
        for (var x = x0; x <= x1 + step / 2 && count < 400; x += step, count++) line(x, y0, x, y1);
        for (var y = y0; y <= y1 + step / 2 && count < 800; y += step, count++) line(x0, y, x1, y);
        ctx.stroke();
        scale.textContent = 'grid ' + fmt(step) + (layout ? ' (a layout of the structure: the file\u2019s placements lie on one line)' : '');
      }

      var cornerXY = new Float64Array(16), c3 = new Float64Array(3);
      var EDGES = [0, 1, 2, 3, 4, 5, 6, 7, 0, 2, 1, 3, 4, 6, 5, 7, 0, 4, 1, 5, 2, 6, 3, 7];
      function paintBoxes() {
        // Four strokes: assemblies and parts, each matching the search or not.
        var styles = [['#3d4c5f', 1], ['#8ea6c2', 1], ['#2a3440', 1], ['#ffb84d', 1.5]];
        var paths = styles.map(function () { return new Path2D(); });
        for (var b = 0; b < boxed.length; b++) {
          var j = boxed[b], ok = true;
          for (var c = 0; c < 8 && ok; c++) {
            corner(j, c, c3, 0);
            ok = project(c3[0], c3[1], c3[2]);
            cornerXY[2 * c] = projected[0];
            cornerXY[2 * c + 1] = projected[1];
          }
          if (!ok) continue;
          var assembly = instEnd[j] > j + 1;
          var path = paths[filter ? (filter.hit[j] ? 3 : 2) : (assembly ? 0 : 1)];
          for (var e = 0; e < 24; e += 2) {
            path.moveTo(cornerXY[2 * EDGES[e]], cornerXY[2 * EDGES[e] + 1]);
            path.lineTo(cornerXY[2 * EDGES[e + 1]], cornerXY[2 * EDGES[e + 1] + 1]);
          }
        }
        paths.forEach(function (path, s) {
          ctx.strokeStyle = styles[s][0];
          ctx.lineWidth = styles[s][1];
          ctx.stroke(path);
        });
      }

      // Few instances: a dot for each, dimmed when a search leaves it out.
      function paintDots() {
        var bright = new Path2D(), dim = new Path2D();
        for (var j = 0; j < n; j++) {
          var x = screen[2 * j], y = screen[2 * j + 1];
          if (x !== x) continue;
          (filter && !filter.hit[j] ? dim : bright).rect(x - 1.5, y - 1.5, 3, 3);
        }
        ctx.fillStyle = filter ? '#ffb84d' : '#e8edf3';
        ctx.fill(bright);
        ctx.fillStyle = '#3a4654';
        ctx.fill(dim);
      }

      // Many instances: points written straight into one pixel buffer, nearer
      // ones brighter, those a search leaves out dim.
      function paintPoints() {
        var w = canvas.width, h = canvas.height;
        var image = ctx.createImageData(w, h);
        var px = new Uint32Array(image.data.buffer);
        px.fill(0xFF241B14);  // the background, #141b24 (bytes R, G, B, A)
        var near = dist - radius, span = 2 * radius || 1;
        var size = ratio > 1.5 ? 2 : 1;
        for (var j = 0; j < n; j++) {
          var sx = screen[2 * j], sy = screen[2 * j + 1];
          if (sx !== sx) continue;
          var x = Math.round(sx * ratio), y = Math.round(sy * ratio);
          if (x < 0 || y < 0 || x + size >= w || y + size >= h) continue;
          var colour;
          if (filter && !filter.hit[j]) {
            colour = 0xFF4A3E34;
          } else {
            project(pts[3 * j], pts[3 * j + 1], pts[3 * j + 2]);
            var t = Math.max(0, Math.min(1, (projected[2] - near) / span));
            var g = Math.round(235 - 140 * t);
            colour = filter ? (0xFF000000 | (0x4d << 16) | (0xb8 << 8) | 0xff) : ((255 << 24) | (255 << 16) | (g << 8) | Math.round(g * 0.75));  // ABGR
          }
          for (var dy = 0; dy <= size; dy++) for (var dx = 0; dx <= size; dx++) px[(y + dy) * w + x + dx] = colour;
        }
        ctx.putImageData(image, 0, 0);
      }

      function label(text, x, y, strong) {
        ctx.font = (strong ? '600 ' : '') + '12px system-ui, "DejaVu Sans", sans-serif';
        var w = ctx.measureText(text).width;
        var lx = Math.min(Math.max(2, x + 10), width - w - 8), ly = Math.max(14, y - 10);
        ctx.fillStyle = 'rgba(20,27,36,0.8)';
        ctx.fillRect(lx - 3, ly - 12, w + 6, 16);
        ctx.fillStyle = strong ? '#ffffff' : '#ffcc33';
        ctx.fillText(text, lx, ly);
      }

      // The selection ringed, and named: the focused instance and the first
      // few others.
      var LABELLED = 12;
      function paintSelection() {
        if (!selection.length) return;
        ctx.strokeStyle = '#ffcc33';
        ctx.lineWidth = 2;
        ctx.beginPath();
        var count = Math.min(selection.length, 50000), k2;
        for (k2 = 0; k2 < count; k2++) {
          var j = selection[k2], sx = screen[2 * j], sy = screen[2 * j + 1];
          if (sx !== sx) continue;
          ctx.moveTo(sx + 6, sy);
          ctx.arc(sx, sy, 6, 0, 2 * Math.PI);
        }
        ctx.stroke();
        var named = 0;
        for (k2 = 0; k2 < selection.length && named < LABELLED; k2++) {
          var m = selection[k2];
          if (m === focus || screen[2 * m] !== screen[2 * m]) continue;
          label(labelOf(m), screen[2 * m], screen[2 * m + 1], false);
          named++;
        }
        if (focus >= 0 && screen[2 * focus] === screen[2 * focus]) {
          ctx.strokeStyle = '#ffffff';
          ctx.beginPath();
          ctx.arc(screen[2 * focus], screen[2 * focus + 1], 10, 0, 2 * Math.PI);
          ctx.stroke();
          label(labelOf(focus), screen[2 * focus], screen[2 * focus + 1], true);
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
        for (var j = 0; j < n; j++) {
          var dx = screen[2 * j] - mx, dy = screen[2 * j + 1] - my;
          var d = dx * dx + dy * dy;
          if (d < bestD) { bestD = d; best = j; }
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
    showDetails();
    computeRows();
    renderTree();
    view.resize();
    if (!n) $('tree-rows').appendChild(el('div', 'muted', D.root === null || D.root < 0 ? '  No product structure.' : ''));
    document.body.dataset.ready = '1';
  }
})();
