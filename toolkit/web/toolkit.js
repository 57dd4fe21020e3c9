// SPDX-License-Identifier: MIT
// The page's side of the window layer: the elements behind the C++ objects, the keys a form
// handles itself, the text between the page's strings and the program's UTF-8, and the modal
// error box. The C++ side (toolkit/web/*.cpp) reaches it through EM_JS functions.
// The WebAssembly is inside the page's script (a data URI): compiled from there, with no fetch,
// so that the page asks nothing of the network even for its own code.
Module['instantiateWasm'] = function(Imports, Receive) {
  WebAssembly.instantiate(tryParseAsDataURI(wasmBinaryFile), Imports)
    .then(Result => Receive(Result.instance, Result.module))
    .catch(Reason => abort('WebAssembly: ' + Reason));
  return {};
};

var Zantel = {
  Elements: [null], // index 0: no element
  Modal: 0,         // boxes open
  Encoder: new TextEncoder(),
  Decoder: new TextDecoder(),

  Add(Element) {
    this.Elements.push(Element);
    return this.Elements.length - 1;
  },
  Drop(Id) {
    const Element = this.Elements[Id];
    if (Element) Element.remove();
    this.Elements[Id] = null;
  },

  // A string into the program's heap as UTF-8 (malloc'd, no terminator); its length at
  // LengthOut. One copy for ASCII, as lists are; room for the worst case only when needed.
  ToHeap(Text, LengthOut) {
    let Room = Text.length;
    for (;;) {
      const Pointer = _malloc(Math.max(Room, 1));
      if (!Pointer) throw new Error('out of memory');
      const Done = this.Encoder.encodeInto(Text, HEAPU8.subarray(Pointer, Pointer + Room));
      if (Done.read === Text.length) {
        HEAPU32[LengthOut >> 2] = Done.written;
        return Pointer;
      }
      _free(Pointer);
      Room = Text.length * 3;
    }
  },
  // Bytes into the program's heap (malloc'd); their length at LengthOut.
  BytesToHeap(Bytes, LengthOut) {
    const Pointer = _malloc(Math.max(Bytes.length, 1));
    if (!Pointer) throw new Error('out of memory');
    HEAPU8.set(Bytes, Pointer);
    HEAPU32[LengthOut >> 2] = Bytes.length;
    return Pointer;
  },
  FromHeap(Pointer, Length) {
    return Length ? this.Decoder.decode(HEAPU8.subarray(Pointer, Pointer + Length)) : '';
  },

  // An edit box is a text area while its text is short. A text area lays out and stores its
  // whole text at every change (in headless Chromium about 2.4 s to take 1M lines and 40 us a
  // line to show them), so a long text (more than LongLines lines) is shown instead by a
  // view of its own in the same place: an editable block of chunks of ChunkLines lines, each
  // laid out only when it comes into sight (content-visibility). The box's text is the same
  // either way; Zantel.MemoText reads it from whichever it is.
  // Chunks of 1024 lines rather than 256 (bench/web_bench.mjs, 1M mixed lines): a click on
  // Optimizar 0.53 s against 0.78 s (medians of five), the first one 0.88 s against 2.3 s; the
  // chunk in sight, laid out whole, takes about 40 ms.
  LongLines: 4096,
  ChunkLines: 1024,
  Wraps: [],
  WrapPending: new Set(),

  NewMemo(Client) {
    const Id = this.Add(null);
    const Memo = this.NewMemoView(Id, false);
    Client.append(Memo);
    this.Elements[Id] = Memo;
    this.Wraps[Id] = 'soft';
    return Id;
  },

  NewMemoView(Id, Long) {
    let Memo;
    if (Long) {
      Memo = document.createElement('div');
      Memo.className = 'zantel-long';
      Memo.contentEditable = 'plaintext-only';
      Memo.setAttribute('role', 'textbox');
      Memo.setAttribute('aria-multiline', 'true');
      // Ctrl+A takes the whole text, its last line break too (the browser's own stops short).
      Memo.addEventListener('keydown', Event => {
        if ((Event.ctrlKey || Event.metaKey) && !Event.altKey && !Event.shiftKey && Event.code === 'KeyA') {
          Event.preventDefault();
          getSelection().selectAllChildren(Memo);
        }
      });
    } else {
      Memo = document.createElement('textarea');
      Memo.autocomplete = 'off';
    }
    Memo.spellcheck = false;
    Memo.setAttribute('autocorrect', 'off');
    Memo.setAttribute('autocapitalize', 'off');
    Memo.addEventListener('paste', Event => this.PasteLong(Id, Event));
    Memo.addEventListener('input', () => { Memo.zantelBytes = null; });
    return Memo;
  },

  // The box Id as a text area (Long false) or a long text's view, in the same place.
  MemoView(Id, Long) {
    const Old = this.Elements[Id];
    if ((Old.tagName !== 'TEXTAREA') === Long) return Old;
    const Memo = this.NewMemoView(Id, Long);
    Memo.className += ' ' + Array.from(Old.classList).filter(Name => Name.startsWith('scroll-')).join(' ');
    Memo.style.cssText = Old.style.cssText;
    Memo.tabIndex = Old.tabIndex;
    const Focused = document.activeElement === Old;
    Old.replaceWith(Memo);
    this.Elements[Id] = Memo;
    this.ApplyWrap(Id);
    if (Focused) Memo.focus();
    return Memo;
  },

  // True when Text has more than Limit line breaks; counts no further.
  MoreLines(Text, Limit) {
    for (let At = -1, Count = 0; (At = Text.indexOf('\n', At + 1)) >= 0;)
      if (++Count > Limit) return true;
    return false;
  },

  MemoText(Id) {
    const Memo = this.Elements[Id];
    if (Memo.tagName === 'TEXTAREA') return Memo.value;
    let Text = '';
    // A <br> is the browser's stand-in for an empty line at the very end: no text.
    for (const Node of Memo.childNodes)
      Text += Node.nodeType === Node.TEXT_NODE ? Node.data : Node.tagName === 'BR' ? '' : Node.textContent;
    return Text;
  },

  // A long text's view keeps its text as UTF-8 once read, until it changes: a command reads
  // the input box at every click, and encoding 1M lines takes 75 to 150 ms, a copy of the bytes
  // a few. The heap copy is the program's (Zantel.BytesToHeap).
  MemoToHeap(Id, LengthOut) {
    const Memo = this.Elements[Id];
    if (Memo.tagName === 'TEXTAREA') return this.ToHeap(Memo.value, LengthOut);
    if (!Memo.zantelBytes) Memo.zantelBytes = this.Encoder.encode(this.MemoText(Id));
    return this.BytesToHeap(Memo.zantelBytes, LengthOut);
  },

  SelectedText(Id) {
    const Memo = this.Elements[Id];
    if (Memo.tagName === 'TEXTAREA') return Memo.value.substring(Memo.selectionStart, Memo.selectionEnd);
    const Selection = getSelection();
    if (!Selection.rangeCount) return '';
    const Range = Selection.getRangeAt(0);
    return Memo.contains(Range.commonAncestorContainer) || Range.commonAncestorContainer === Memo
      ? Range.toString() : '';
  },

  // Text in chunks of ChunkLines lines, for a long text's view.
  Chunks(Text) {
    const Fragment = document.createDocumentFragment();
    for (let From = 0; From < Text.length;) {
      let To = From;
      for (let Lines = 0; Lines < this.ChunkLines && To < Text.length; ++Lines) {
        const Break = Text.indexOf('\n', To);
        To = Break < 0 ? Text.length : Break + 1;
      }
      const Chunk = document.createElement('div');
      Chunk.textContent = Text.substring(From, To);
      Fragment.append(Chunk);
      From = To;
    }
    return Fragment;
  },

  // Line breaks as the box keeps them: "\r\n" as "\n".
  Breaks(Text) {
    return Text.indexOf('\r') < 0 ? Text : Text.replace(/\r\n/g, '\n');
  },

  SetMemoText(Id, Text) {
    Text = this.Breaks(Text);
    const Old = this.Elements[Id];
    const Memo = this.MemoView(Id, this.MoreLines(Text, this.LongLines));
    if (Memo.tagName === 'TEXTAREA') {
      Memo.value = Text;
      Memo.setSelectionRange(0, 0);
    } else {
      Memo.zantelBytes = null;
      Memo.replaceChildren(this.Chunks(Text));
      this.EndLine(Memo);
      if (Memo === Old) Memo.scrollTop = 0; // a new view starts at the top
    }
  },

  // A long text's view shows an empty last line after a text that ends in a line break, as a
  // text area does, so that the caret can go there: a <br> after the last chunk, no text.
  EndLine(Memo) {
    if (Memo.lastChild && Memo.lastChild.tagName === 'BR') Memo.lastChild.remove();
    if (Memo.lastChild && Memo.lastChild.textContent.endsWith('\n')) Memo.append(document.createElement('br'));
  },

  // Lines, each with its break, after the last line; after a last line without a break they
  // start a line of their own. A short text's caret stays where it is.
  AppendMemoLines(Id, Lines) {
    Lines = this.Breaks(Lines);
    const Memo = this.Elements[Id];
    if (Memo.tagName === 'TEXTAREA') {
      const Old = Memo.value;
      const Text = Old + (Old && !Old.endsWith('\n') ? '\n' : '') + Lines;
      if (this.MoreLines(Text, this.LongLines)) return this.SetMemoText(Id, Text);
      const Start = Memo.selectionStart, End = Memo.selectionEnd;
      Memo.value = Text;
      Memo.setSelectionRange(Old ? Start : 0, Old ? End : 0);
      return;
    }
    const Old = this.MemoText(Id);
    if (Old && !Old.endsWith('\n')) Lines = '\n' + Lines;
    if (Memo.lastChild && Memo.lastChild.tagName === 'BR') Memo.lastChild.remove();
    Memo.zantelBytes = null;
    Memo.append(this.Chunks(Lines));
    this.EndLine(Memo);
  },

  // A paste of a long text goes in as the program sets one: the browser's own paste would lay
  // out the whole box as a text area does (a minute for 1M lines). It takes the selection's
  // place; the box's undo history does not cover it.
  PasteLong(Id, Event) {
    const Pasted = Event.clipboardData ? Event.clipboardData.getData('text/plain') : '';
    if (!this.MoreLines(Pasted, this.LongLines)) return;
    Event.preventDefault();
    const Memo = this.Elements[Id];
    const Text = this.MemoText(Id);
    let Start = Text.length, End = Text.length;
    if (Memo.tagName === 'TEXTAREA') {
      Start = Memo.selectionStart;
      End = Memo.selectionEnd;
    } else if (getSelection().rangeCount) {
      const Range = getSelection().getRangeAt(0);
      const Before = document.createRange();
      Before.selectNodeContents(Memo);
      Before.setEnd(Range.startContainer, Range.startOffset);
      Start = Before.toString().length;
      End = Start + Range.toString().length;
    }
    this.SetMemoText(Id, Text.substring(0, Start) + Pasted + Text.substring(End));
    this.Elements[Id].focus();
  },

  // Word wrap as the program last set it, shown from the next frame on: a text area switched
  // takes as long to lay out again as to show its text anew, and a command switches the input
  // box off and on around each read. While an error box is open, its frame shows the box
  // unwrapped.
  SetWrap(Id, Wrap) {
    this.Wraps[Id] = Wrap ? 'soft' : 'off';
    if (this.WrapPending.has(Id)) return;
    this.WrapPending.add(Id);
    requestAnimationFrame(() => {
      this.WrapPending.delete(Id);
      this.ApplyWrap(Id);
    });
  },
  ApplyWrap(Id) {
    const Memo = this.Elements[Id];
    const Wrap = this.Wraps[Id];
    if (!Memo) return;
    if (Memo.tagName === 'TEXTAREA') {
      if (Memo.wrap !== Wrap) Memo.wrap = Wrap;
    } else {
      Memo.classList.toggle('nowrap', Wrap === 'off');
    }
  },

  // The caption's text with its access key, "&" before a letter, underlined as Windows shows it.
  SetCaption(Element, Caption) {
    Element.textContent = '';
    let Key = '';
    for (let At = 0; At < Caption.length; ++At) {
      const Char = Caption[At];
      if (Char === '&' && At + 1 < Caption.length) {
        const Next = Caption[++At];
        if (Next !== '&' && !Key) {
          Key = Next.toLowerCase();
          const Underlined = document.createElement('u');
          Underlined.textContent = Next;
          Element.append(Underlined);
          continue;
        }
        Element.append(Next);
      } else {
        Element.append(Char);
      }
    }
    Element.dataset.accessKey = Key;
  },

  // The controls of a form in tab order.
  TabList(Client) {
    return Array.from(Client.children)
      .filter(Element => Element.tabIndex > 0)
      .sort((A, B) => A.tabIndex - B.tabIndex);
  },

  // Keys that a form handles itself, as a Windows dialog does: Tab and Shift+Tab walk its
  // controls in tab order and wrap around (never out to the browser), Alt with a button's
  // access key clicks that button.
  FormKeys(Client, Event) {
    if (this.Modal) return;
    if (Event.key === 'Tab' && !Event.altKey && !Event.ctrlKey && !Event.metaKey) {
      const List = this.TabList(Client);
      if (!List.length) return;
      Event.preventDefault();
      const At = List.indexOf(document.activeElement);
      const Step = Event.shiftKey ? List.length - 1 : 1;
      List[At < 0 ? 0 : (At + Step) % List.length].focus();
      return;
    }
    if (Event.altKey && !Event.ctrlKey && !Event.metaKey && /^Key[A-Z]$/.test(Event.code)) {
      const Key = Event.code.slice(3).toLowerCase();
      const Button = Array.from(Client.querySelectorAll('button'))
        .find(Element => Element.dataset.accessKey === Key && !Element.disabled);
      if (!Button) return;
      Event.preventDefault();
      Button.click();
    }
  },

  // The error box: modal over the whole page until OK, Enter or Esc answers it; resolves to
  // IDOK. The keyboard stays with the box, also after a click on the page behind it.
  MessageBox(Text, Caption, Type) {
    return new Promise(Resolve => {
      const Previous = document.activeElement;
      const Box = document.createElement('dialog');
      Box.className = 'zantel-box';
      Box.setAttribute('role', 'alertdialog');
      const Title = document.createElement('div');
      Title.className = 'zantel-title';
      Title.textContent = Caption;
      const Body = document.createElement('div');
      Body.className = 'zantel-box-body';
      if ((Type & 0xF0) === 0x10) {
        const Icon = document.createElement('div');
        Icon.className = 'zantel-icon-error';
        Icon.setAttribute('aria-hidden', 'true');
        Body.append(Icon);
      }
      const Message = document.createElement('p');
      Message.className = 'zantel-box-text';
      Message.textContent = Text;
      Body.append(Message);
      const Buttons = document.createElement('div');
      Buttons.className = 'zantel-box-buttons';
      const Ok = document.createElement('button');
      Ok.type = 'button';
      Ok.textContent = 'OK';
      Buttons.append(Ok);
      Box.append(Title, Body, Buttons);
      Box.setAttribute('aria-label', Caption);
      document.body.append(Box);

      const Keys = Event => {
        if (Event.key === 'Enter' || Event.key === 'Escape') {
          Event.preventDefault();
          Event.stopPropagation();
          Answer();
        } else if (Event.key === 'Tab') {
          Event.preventDefault(); // one button: the focus stays on it
          Ok.focus();
        }
      };
      // A press of the mouse on the box or its backdrop (the page behind) leaves the focus on OK.
      const KeepFocus = Event => {
        if (Event.target !== Ok) Event.preventDefault();
      };
      const Answer = () => {
        document.removeEventListener('keydown', Keys, true);
        Box.removeEventListener('mousedown', KeepFocus);
        Box.close();
        Box.remove();
        // A press on OK may have left the page's selection in the box: none is kept, so that
        // the control that gets the focus back edits and selects as before (Ctrl+A).
        getSelection().removeAllRanges();
        --Zantel.Modal;
        if (Previous && Previous.isConnected) Previous.focus({ preventScroll: true });
        Resolve(1);
      };
      Ok.addEventListener('click', Answer);
      Box.addEventListener('cancel', Event => Event.preventDefault()); // Esc: Keys answers
      document.addEventListener('keydown', Keys, true);
      Box.addEventListener('mousedown', KeepFocus);
      ++Zantel.Modal;
      Box.showModal();
      Ok.focus();
    });
  },
};
