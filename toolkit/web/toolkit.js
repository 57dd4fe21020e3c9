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
  FromHeap(Pointer, Length) {
    return Length ? this.Decoder.decode(HEAPU8.subarray(Pointer, Pointer + Length)) : '';
  },

  // Word wrap of a text area, as the program last set it, from the next frame on: a text area
  // switched takes as long to lay out again as to show its text anew (about 40 us a line in
  // headless Chromium), and a command switches the input box off and on around each read.
  // While an error box is open, its frame shows the box unwrapped.
  SetWrap(Memo, Wrap) {
    Memo.zantelWrap = Wrap ? 'soft' : 'off';
    if (Memo.zantelWrapPending) return;
    Memo.zantelWrapPending = true;
    requestAnimationFrame(() => {
      Memo.zantelWrapPending = false;
      if (Memo.wrap !== Memo.zantelWrap) Memo.wrap = Memo.zantelWrap;
    });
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
