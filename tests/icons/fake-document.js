'use strict';
// A document with just what the icon set's install needs: elements, a head,
// and a 2D canvas whose "PNG" URL spells out its current pixels, so tests can
// tell which picture each class got.

function encode(pixels) {
  return 'data:test;base64,' + Buffer.from(pixels.buffer, pixels.byteOffset, pixels.byteLength).toString('base64');
}

function fakeCanvas() {
  const canvas = { width: 0, height: 0 };
  let buffer = null;
  const ensure = () => {
    if (!buffer || buffer.length !== canvas.width * canvas.height * 4) {
      buffer = new Uint8ClampedArray(canvas.width * canvas.height * 4);
    }
  };
  const ctx = {
    clearRect(x, y, w, h) {
      ensure();
      if (x !== 0 || y !== 0 || w !== canvas.width || h !== canvas.height) throw new Error('partial clear');
      buffer.fill(0);
    },
    createImageData(w, h) {
      return { width: w, height: h, data: new Uint8ClampedArray(w * h * 4) };
    },
    putImageData(img, x, y) {
      ensure();
      if (x !== 0 || y !== 0 || img.width !== canvas.width || img.height !== canvas.height) {
        throw new Error('unexpected image placement');
      }
      buffer.set(img.data);
    },
  };
  canvas.getContext = (kind) => (kind === '2d' ? ctx : null);
  canvas.toDataURL = (type) => {
    if (type !== undefined && type !== 'image/png') throw new Error('not PNG');
    ensure();
    return encode(buffer);
  };
  return canvas;
}

function fakeDocument() {
  const head = {
    children: [],
    appendChild(el) {
      this.children.push(el);
      return el;
    },
  };
  return {
    head,
    encode,
    createElement(tagName) {
      if (tagName === 'canvas') return Object.assign(fakeCanvas(), { tagName });
      return { tagName, textContent: '' };
    },
  };
}

module.exports = { fakeDocument };
