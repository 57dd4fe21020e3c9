// SPDX-License-Identifier: MIT
// Drives the page in Chromium the way a person drives the window: key presses and clicks go
// through the browser's own input (the DevTools protocol's input events, as from a keyboard and
// a mouse), text goes in as typed or inserted by the browser's editing, and the error boxes are
// found, read and answered. Used by the page's tests and its benchmark.
import puppeteer from 'puppeteer-core';

// The form's controls, in the order TForm1 declares (and so creates) them.
const Controls = ['Memo1', 'Button2', 'Memo2', 'Button1'];

export async function launchBrowser() {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    // Scroll bars shown, as on the window; no traffic of the browser's own (updates, sync).
    ignoreDefaultArgs: ['--hide-scrollbars'],
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--lang=pt-PT'],
  });
}

// Opens the page in a new tab and waits for the window to be up (the focus in its first box).
export async function openPage(Browser, Url, { width = 800, height = 600 } = {}) {
  const Tab = await Browser.newPage();
  const Driven = new Page(Tab);
  await Tab.setViewport({ width, height });
  await Tab.goto(Url, { waitUntil: 'load' });
  await Tab.waitForFunction(() => document.activeElement?.tagName === 'TEXTAREA');
  return Driven;
}

export class Page {
  constructor(Tab) {
    this.page = Tab;
    this.requests = [];
    this.errors = [];
    Tab.on('request', Request => this.requests.push({ url: Request.url() }));
    Tab.on('pageerror', Error => this.errors.push(Error.message));
    Tab.on('console', Message => {
      if (Message.type() === 'error') this.errors.push(Message.text());
    });
  }

  async close() {
    const Errors = this.errors;
    await this.page.close();
    if (Errors.length) throw new Error(`the page reported: ${Errors.join('; ')}`);
  }

  control(Name) {
    const Index = Controls.indexOf(Name);
    if (Index < 0) throw new Error(`no control ${Name}`);
    return this.page.evaluateHandle(At => document.querySelector('.zantel-client').children[At],
                                    Index);
  }

  async onControl(Name, Read, ...Arguments) {
    const Handle = await this.control(Name);
    try {
      return await Handle.evaluate(Read, ...Arguments);
    } finally {
      await Handle.dispose();
    }
  }

  // A box's text as shown: a text area's value, or the text of a long text's view (the
  // browser's stand-in <br> for an empty last line is no text).
  text(Name) {
    return this.onControl(Name, Element => {
      if (Element.tagName === 'TEXTAREA') return Element.value;
      return Array.from(Element.childNodes, Node =>
        Node.nodeType === Node.TEXT_NODE ? Node.data : Node.tagName === 'BR' ? '' : Node.textContent).join('');
    });
  }
  // Whether a box wraps its lines: "soft" or "off".
  wrap(Name) {
    return this.onControl(Name, Element =>
      Element.tagName === 'TEXTAREA' ? Element.wrap
        : getComputedStyle(Element).whiteSpace === 'pre' ? 'off' : 'soft');
  }
  // Whether a box shows a long text's view rather than a text area.
  longView(Name) {
    return this.onControl(Name, Element => Element.tagName !== 'TEXTAREA');
  }
  selected(Name) {
    return this.onControl(Name, Element => {
      if (Element.tagName === 'TEXTAREA')
        return Element.value.substring(Element.selectionStart, Element.selectionEnd);
      const Selection = getSelection();
      return Selection.rangeCount && Element.contains(Selection.getRangeAt(0).commonAncestorContainer)
        ? Selection.getRangeAt(0).toString() : '';
    });
  }

  // The control that has the focus, by name; "OK" for a box's button.
  focused() {
    return this.page.evaluate(Names => {
      const Active = document.activeElement;
      const Client = document.querySelector('.zantel-client');
      if (Active?.parentElement === Client) return Names[Array.from(Client.children).indexOf(Active)];
      return Active?.closest('dialog') ? Active.textContent : Active?.tagName ?? null;
    }, Controls);
  }

  async focus(Name) {
    const Handle = await this.control(Name);
    await Handle.focus();
    await Handle.dispose();
  }

  async click(Name) {
    const Handle = await this.control(Name);
    try {
      await Handle.click();
    } catch (Error) {
      // Behind a modal box the control cannot be reached by the mouse: click where it is.
      const Box = await Handle.boundingBox();
      if (!Box) throw Error;
      await this.page.mouse.click(Box.x + Box.width / 2, Box.y + Box.height / 2);
    } finally {
      await Handle.dispose();
    }
  }

  async accessKey(Letter) {
    await this.page.keyboard.down('Alt');
    await this.page.keyboard.press(Letter);
    await this.page.keyboard.up('Alt');
  }

  fire(Trigger) {
    return Trigger.button ? this.click(Trigger.button) : this.accessKey(Trigger.accessKey);
  }

  // Types text key by key where the focus is; "\n" presses Enter.
  type(Text) {
    return this.page.keyboard.type(Text);
  }

  // Sets a short text into a box (a text area) directly, for a test's starting point; a long
  // text goes in by paste.
  setText(Name, Text) {
    return this.onControl(Name, (Element, Value) => {
      if (Element.tagName !== 'TEXTAREA') throw new Error('a long text\'s view: paste into it');
      Element.value = Value;
    }, Text);
  }

  // Pastes text over the whole of a box's text, as a person does: the text onto the browser's
  // clipboard, then a click into the box, Ctrl+A and Ctrl+V.
  async paste(Name, Text) {
    const Copied = await this.page.evaluate(Value => {
      document.addEventListener('copy', Event => {
        Event.clipboardData.setData('text/plain', Value);
        Event.preventDefault();
      }, { once: true });
      return document.execCommand('copy');
    }, Text);
    if (!Copied) throw new Error('the browser took nothing onto its clipboard');
    await this.click(Name);
    await this.ctrlKey('a');
    await this.ctrlKey('v');
  }

  async ctrlKey(Letter) {
    await this.page.keyboard.down('Control');
    await this.page.keyboard.press(Letter);
    await this.page.keyboard.up('Control');
  }

  // Lets the page finish what the last input started: its handlers, the command resumed after
  // a box, and one frame drawn.
  settle() {
    return this.page.evaluate(() => new Promise(Done =>
      requestAnimationFrame(() => setTimeout(Done, 0))));
  }

  boxOpen() {
    return this.page.evaluate(() => !!document.querySelector('dialog.zantel-box[open]'));
  }

  readBox() {
    return this.page.evaluate(() => {
      const Box = document.querySelector('dialog.zantel-box[open]');
      return {
        caption: Box.querySelector('.zantel-title').textContent,
        text: Box.querySelector('.zantel-box-text').textContent,
        errorIcon: !!Box.querySelector('.zantel-icon-error'),
        buttons: Array.from(Box.querySelectorAll('button'), Button => Button.textContent),
        modal: Box.matches(':modal'),
        focused: Box.contains(document.activeElement) ? document.activeElement.textContent : null,
      };
    });
  }

  // Runs Action; every box that opens meanwhile is read, handed to OnBox while still open and
  // then answered with Enter (unless OnBox answered it). Returns the boxes, in order.
  async run(Action, OnBox, { answer = true } = {}) {
    await Action();
    const Boxes = [];
    for (;;) {
      await this.settle();
      if (!(await this.boxOpen())) return Boxes;
      const Box = await this.readBox();
      Boxes.push(Box);
      if (OnBox) await OnBox(Box);
      if ((answer || OnBox === undefined) && (await this.boxOpen())) await this.page.keyboard.press('Enter');
    }
  }

  // Where the frame, its client area and each control are (the controls relative to the client
  // area), with the texts and fonts shown.
  async layout() {
    const Layout = await this.page.evaluate(Names => {
      const Frame = document.querySelector('.zantel-frame');
      const Client = Frame.querySelector('.zantel-client');
      const Area = Client.getBoundingClientRect();
      const FrameBox = Frame.getBoundingClientRect();
      const Controls = {};
      const Wrap = {};
      const OverflowY = {};
      Array.from(Client.children).forEach((Element, At) => {
        const Box = Element.getBoundingClientRect();
        Controls[Names[At]] = {
          left: Box.left - Area.left, top: Box.top - Area.top,
          width: Box.width, height: Box.height, tabOrder: Element.tabIndex - 1,
          text: Element.tagName === 'BUTTON' ? Element.textContent : null,
          underlined: Element.querySelector('u')?.textContent ?? null,
        };
        if (Element.tagName === 'TEXTAREA') {
          Wrap[Names[At]] = Element.wrap;
          OverflowY[Names[At]] = getComputedStyle(Element).overflowY;
        }
      });
      const Style = getComputedStyle(Client.children[0]);
      return {
        title: document.title,
        caption: Frame.querySelector('.zantel-title span').textContent,
        frame: { left: FrameBox.left, top: FrameBox.top, width: FrameBox.width, height: FrameBox.height },
        client: { width: Area.width, height: Area.height },
        controls: Controls, wrap: Wrap, overflowY: OverflowY,
        fontFamily: Style.fontFamily, fontSize: Style.fontSize,
      };
    }, Controls);
    Layout.fontsUsed = await this.fontsUsed('.zantel-client button');
    return Layout;
  }

  // The fonts the browser drew an element's text with, by family name.
  async fontsUsed(Selector) {
    const Session = await this.page.createCDPSession();
    try {
      await Session.send('DOM.enable');
      await Session.send('CSS.enable');
      const { root } = await Session.send('DOM.getDocument');
      const { nodeId } = await Session.send('DOM.querySelector', { nodeId: root.nodeId, selector: Selector });
      const { fonts } = await Session.send('CSS.getPlatformFontsForNode', { nodeId });
      return fonts.map(Font => Font.familyName);
    } finally {
      await Session.detach();
    }
  }
}
