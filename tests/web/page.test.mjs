// SPDX-License-Identifier: MIT
// The page zantel.html driven in Chromium as a person drives the window: real key presses and
// clicks through the browser's input, the error boxes found, read and answered in order, and the
// results read back from the output box; on the window's own tables of cases (window_cases.h,
// as JSON). ZANTEL_PAGE names the page, ZANTEL_CASES the cases; ZANTEL_SCREENSHOTS, when set,
// a folder for the README's pictures of the page.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchBrowser, openPage } from './page_driver.mjs';

const PageFile = process.env.ZANTEL_PAGE;
const Cases = JSON.parse(readFileSync(process.env.ZANTEL_CASES, 'utf8'));
const PageUrl = pathToFileURL(PageFile).href;

let Browser;
before(async () => {
  Browser = await launchBrowser();
});
after(async () => {
  await Browser?.close();
});

// A fresh page for each test, as each window test has a fresh window.
async function fresh() {
  return openPage(Browser, PageUrl);
}

describe('the page as the window', () => {
  test('opens with the default list, the focus in the input box, and an empty output box', async () => {
    const P = await fresh();
    assert.equal(await P.text('Memo1'), Cases.defaultList);
    assert.equal(await P.text('Memo2'), '');
    assert.equal(await P.focused(), 'Memo1');
    assert.equal(await P.boxOpen(), false);
    await P.close();
  });

  test('has the window\'s caption, client size, places, tab order and captions', async () => {
    const P = await fresh();
    const Layout = await P.layout();
    assert.equal(Layout.title, Cases.caption, 'the tab\'s title, as the taskbar\'s');
    assert.equal(Layout.caption, Cases.caption, 'the title bar');
    assert.deepEqual([Layout.client.width, Layout.client.height],
                     [Cases.clientWidth, Cases.clientHeight]);
    for (const Row of Cases.controlPlaces) {
      const Control = Layout.controls[Row.control];
      assert.deepEqual(
        [Control.left, Control.top, Control.width, Control.height, Control.tabOrder],
        [Row.left, Row.top, Row.width, Row.height, Row.tabOrder], Row.control);
      if (Row.caption) {
        // "&" marks the access key: shown underlined, the "&" itself not shown.
        assert.equal(Control.text, Row.caption.replace('&', ''), Row.control);
        assert.equal(Control.underlined, Row.caption[Row.caption.indexOf('&') + 1], Row.control);
      }
    }
    assert.equal(Layout.fontSize, '11px');
    assert.match(Layout.fontFamily, /^"MS Sans Serif"/);
    assert.ok(Layout.fontsUsed.length > 0);
    assert.equal(Layout.wrap.Memo1, 'soft');
    assert.equal(Layout.wrap.Memo2, 'soft');
    assert.equal(Layout.overflowY.Memo2, 'scroll');
    // The frame keeps its size whatever the browser's view, and stays in the middle of it.
    for (const [Width, Height] of [[1280, 800], [700, 560]]) {
      await P.page.setViewport({ width: Width, height: Height });
      const Now = await P.layout();
      assert.deepEqual([Now.client.width, Now.client.height], [Cases.clientWidth, Cases.clientHeight]);
      assert.ok(Math.abs(2 * Now.frame.left + Now.frame.width - Width) <= 1, 'centred across');
      assert.ok(Math.abs(2 * Now.frame.top + Now.frame.height - Height) <= 1, 'centred down');
    }
    await P.close();
  });

  test('each trigger shows the default list\'s result with no box', async () => {
    const P = await fresh();
    for (const Trigger of Cases.triggers) {
      await P.setText('Memo2', 'old result\n');
      const Boxes = await P.run(() => P.fire(Trigger));
      assert.deepEqual(Boxes, [], Trigger.name);
      assert.equal(await P.text('Memo2'), Trigger.invert ? Cases.defaultInverted : Cases.defaultOptimised,
                   Trigger.name);
      assert.equal(await P.wrap('Memo1'), 'soft', Trigger.name);
    }
    await P.close();
  });

  test('repeated runs replace the result', async () => {
    const P = await fresh();
    await P.run(() => P.accessKey('o'));
    await P.run(() => P.accessKey('o'));
    assert.equal(await P.text('Memo2'), Cases.defaultOptimised);
    await P.run(() => P.accessKey('i'));
    assert.equal(await P.text('Memo2'), Cases.defaultInverted);
    await P.close();
  });

  test('each bad line opens a modal box in order, and the result comes after the last', async () => {
    const P = await fresh();
    await P.setText('Memo1', Cases.badLines.input);
    await P.setText('Memo2', 'old result\n');
    const WhileOpen = [];
    const Boxes = await P.run(() => P.accessKey('o'), async () => {
      WhileOpen.push({ output: await P.text('Memo2'), wrap: await P.wrap('Memo1') });
      // Nothing behind the box takes a click or a key.
      await P.click('Button1');
      await P.accessKey('i');
      await P.page.keyboard.type('x');
      WhileOpen.at(-1).stillOpen = await P.boxOpen();
    });
    assert.deepEqual(Boxes.map(Box => Box.text), Cases.badLines.boxes);
    for (const Box of Boxes) {
      assert.equal(Box.caption, Cases.caption);
      assert.equal(Box.errorIcon, true);
      assert.deepEqual(Box.buttons, ['OK']);
      assert.equal(Box.modal, true);
      assert.equal(Box.focused, 'OK');
    }
    assert.deepEqual(WhileOpen, Boxes.map(() => ({ output: 'old result\n', wrap: 'off', stillOpen: true })));
    assert.equal(await P.text('Memo2'), Cases.badLines.result);
    assert.equal(await P.text('Memo1'), Cases.badLines.input);
    assert.equal(await P.wrap('Memo1'), 'soft');
    await P.close();
  });

  test('the keyboard stays with the box after a click on the page behind it', async () => {
    const P = await fresh();
    for (const Key of ['Enter', 'Escape']) {
      await P.setText('Memo1', 'bad\n10.0.0.1');
      let Answered = false;
      const Boxes = await P.run(() => P.accessKey('o'), async () => {
        await P.click('Memo1');
        await P.page.keyboard.press(Key);
        await P.settle();
        Answered = !(await P.boxOpen());
      }, { answer: false });
      assert.equal(Boxes.length, 1, Key);
      assert.equal(Answered, true, Key);
      assert.equal(await P.text('Memo1'), 'bad\n10.0.0.1', Key);
      assert.equal(await P.text('Memo2'), '10.0.0.1 - 10.0.0.1\n', Key);
    }
    await P.close();
  });

  test('every bad line of a long list has its box, by its number', async () => {
    const P = await fresh();
    const Lines = [];
    const Expected = [];
    let Good = 0;
    const Count = 30000;
    for (let Number = 1; Number <= Count; ++Number) {
      if (Number % 1999 === 0 || Number === Count) {
        Lines.push(`bad ${Number}`);
        Expected.push(`Erro na linha ${Number}`);
      } else {
        ++Good;
        Lines.push(`10.1.${Good >> 8}.${Good & 255}`);
      }
    }
    await P.paste('Memo1', Lines.join('\n'));
    const Boxes = await P.run(() => P.accessKey('o'));
    assert.deepEqual(Boxes.map(Box => Box.text), Expected);
    assert.equal(await P.text('Memo2'), '10.1.0.1 - 10.1.117.32\n');
    await P.close();
  });

  // A long text is shown by a view of its own (not a text area); it reads, edits, selects and
  // walks as the short one does.
  test('long lists and long results keep every line, and their boxes edit as boxes', async () => {
    const P = await fresh();
    const Address = Offset => `10.${Offset >> 16}.${(Offset >> 8) & 255}.${Offset & 255}`;
    // The even addresses from 10.0.0.0 to 10.0.39.14, each twice, from the top down.
    const Typed = [];
    for (let Offset = 9999; Offset >= 0; --Offset) Typed.push(Address(Offset & ~1));
    let Optimised = '';
    let Inverted = '0.0.0.0 - 9.255.255.255\n';
    for (let Offset = 0; Offset < 10000; Offset += 2) {
      Optimised += `${Address(Offset)} - ${Address(Offset)}\n`;
      if (Offset > 0) Inverted += `${Address(Offset - 1)} - ${Address(Offset - 1)}\n`;
    }
    Inverted += '10.0.39.15 - 255.255.255.255\n';

    await P.paste('Memo1', Typed.join('\r\n') + '\r\n');
    assert.equal(await P.longView('Memo1'), true);
    assert.equal(await P.text('Memo1'), Typed.join('\n') + '\n');
    await P.setText('Memo2', 'old result\n');
    await P.run(() => P.accessKey('o'));
    assert.equal(await P.text('Memo2'), Optimised);
    assert.equal(await P.longView('Memo2'), true);
    await P.run(() => P.click('Button1'));
    assert.equal(await P.text('Memo2'), Inverted);

    await P.click('Memo2');
    await P.ctrlKey('a');
    assert.equal(await P.selected('Memo2'), Inverted);
    await P.ctrlKey('End');
    await P.type('1.2.3.4');
    assert.equal(await P.text('Memo2'), Inverted + '1.2.3.4');
    for (const Next of Cases.tabWalk.slice(2)) {
      await P.page.keyboard.press('Tab');
      assert.equal(await P.focused(), Next);
    }
    // A short list pasted over the long one reads as it is; a short result takes the text area
    // back.
    await P.paste('Memo1', Cases.defaultList);
    assert.equal(await P.text('Memo1'), Cases.defaultList);
    await P.run(() => P.accessKey('o'));
    assert.equal(await P.text('Memo2'), Cases.defaultOptimised);
    assert.equal(await P.longView('Memo2'), false);
    await P.close();
  });

  test('input with nothing to read clears the result', async () => {
    const P = await fresh();
    for (const Case of Cases.nothingToRead) {
      for (const Trigger of Cases.triggers) {
        const Name = `${Case.name}, ${Trigger.name}`;
        await P.setText('Memo1', Case.input);
        await P.setText('Memo2', 'old result\n');
        assert.equal((await P.run(() => P.fire(Trigger))).length, Case.boxCount, Name);
        assert.equal(await P.text('Memo2'), '', Name);
      }
    }
    await P.close();
  });

  test('the whole space inverts to nothing', async () => {
    const P = await fresh();
    await P.setText('Memo1', Cases.wholeSpace.input);
    await P.run(() => P.accessKey('o'));
    assert.equal(await P.text('Memo2'), Cases.wholeSpace.optimised);
    await P.run(() => P.accessKey('i'));
    assert.equal(await P.text('Memo2'), Cases.wholeSpace.inverted);
    await P.close();
  });

  test('typed text keeps its lines and characters', async () => {
    const P = await fresh();
    await P.setText('Memo1', '');
    await P.focus('Memo1');
    await P.type(Cases.typed.text);
    assert.deepEqual((await P.text('Memo1')).split('\n'), Cases.typed.lines);
    assert.equal(await P.focused(), 'Memo1');
    await P.run(() => P.accessKey('o'));
    assert.equal(await P.text('Memo2'), Cases.typed.optimised);
    await P.close();
  });

  test('Tab walks the controls in tab order without typing, and Shift+Tab walks back', async () => {
    const P = await fresh();
    const Before = await P.text('Memo1');
    for (const Next of Cases.tabWalk) {
      await P.page.keyboard.press('Tab');
      assert.equal(await P.focused(), Next);
    }
    for (const Next of [...Cases.tabWalk].reverse().slice(1)) {
      await P.page.keyboard.down('Shift');
      await P.page.keyboard.press('Tab');
      await P.page.keyboard.up('Shift');
      assert.equal(await P.focused(), Next);
    }
    assert.equal(await P.text('Memo1'), Before);
    assert.equal(await P.text('Memo2'), '');
    await P.close();
  });

  test('Tab into a box selects none of its text', async () => {
    const P = await fresh();
    await P.setText('Memo2', '10.0.0.0 - 10.0.0.9');
    await P.focus('Memo1');
    for (const [Memo, Kept] of [['Memo2', '10.0.0.0 - 10.0.0.9'], ['Memo1', '127.0.0.5']]) {
      const Length = (await P.text(Memo)).length;
      await P.page.keyboard.press('Tab');
      await P.page.keyboard.press('Tab');
      assert.equal(await P.focused(), Memo);
      await P.page.keyboard.type('x');
      assert.equal((await P.text(Memo)).length, Length + 1, Memo);
      assert.ok((await P.text(Memo)).includes(Kept), Memo);
    }
    await P.close();
  });

  test('Enter starts a new line in both boxes', async () => {
    const P = await fresh();
    for (const Memo of ['Memo1', 'Memo2']) {
      await P.setText(Memo, '');
      await P.focus(Memo);
      await P.type('1.2.3.4');
      await P.page.keyboard.press('Enter');
      await P.type('5.6.7.8');
      assert.equal(await P.text(Memo), '1.2.3.4\n5.6.7.8', Memo);
    }
    await P.close();
  });

  test('Ctrl+A selects the whole text of either box', async () => {
    const P = await fresh();
    await P.setText('Memo2', '10.0.0.0 - 10.0.0.9\n1.2.3.4 - 1.2.3.4\n');
    for (const Memo of ['Memo1', 'Memo2']) {
      const Text = await P.text(Memo);
      await P.click(Memo);
      assert.equal(await P.selected(Memo), '', Memo);
      await P.ctrlKey('a');
      assert.equal(await P.selected(Memo), Text, Memo);
      assert.equal(await P.focused(), Memo);
    }
    await P.close();
  });

  test('makes no request over the network once loaded', async () => {
    const P = await fresh();
    assert.deepEqual(P.requests.map(Request => Request.url), [PageUrl], 'the page itself, and nothing else');
    await P.setText('Memo1', Cases.badLines.input);
    await P.run(() => P.accessKey('o'));
    await P.run(() => P.click('Button1'));
    await P.type('1.2.3.4\n');
    await P.settle();
    assert.deepEqual(P.requests.slice(1), []);
    await P.close();
  });
});

// The README's pictures: the default list optimised, and a bad line's box over the page.
test('the README\'s pictures of the page', { skip: !process.env.ZANTEL_SCREENSHOTS }, async () => {
  const Folder = process.env.ZANTEL_SCREENSHOTS;
  const P = await fresh();
  await P.page.setViewport({ width: 640, height: 540 });
  await P.run(() => P.accessKey('o'));
  await P.focus('Memo1');
  await P.page.screenshot({ path: join(Folder, 'web-page.png') });
  await P.setText('Memo1', 'not an address\n10.0.0.0/8');
  await P.run(() => P.accessKey('o'), async () => {
    await P.page.screenshot({ path: join(Folder, 'web-error-box.png') });
  });
  await P.close();
});
